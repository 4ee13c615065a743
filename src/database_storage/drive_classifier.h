// What kind of drive a folder lives on, for the database folder rules. Behind an interface so
// that tests choose the answer. The real classifier reads the mount table and the block devices'
// "removable" flags in sysfs: the mount that holds the folder gives its file-system type (network
// and memory file systems by name) and its source device; a device KAVRI cannot place is of
// unknown kind, which the rules do not treat as fixed. A mount that no block device holds
// (overlay, a pool's dataset, a local FUSE file system) is no drive at all, as a path on Windows
// that names a volume by anything but a drive letter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::storage {

enum class DriveKind { kFixed, kRemovable, kNetwork, kOptical, kRamDisk, kUnknown, kNoDevice };

struct FolderDrive {
  DriveKind kind = DriveKind::kUnknown;
  // The folder is the root of its file system (a mount point), like the root of a drive.
  bool is_volume_root = false;
};

class DriveClassifier {
 public:
  virtual ~DriveClassifier() = default;
  // The drive of a canonical FOLDER, or nothing when it cannot be determined.
  virtual std::optional<FolderDrive> classify(const std::string& folder) const = 0;
};

// One line of /proc/self/mountinfo, the fields the classifier needs.
struct MountEntry {
  std::string mount_point;
  std::string file_system;
  std::string source;
};

// The entries of a mountinfo text; lines it cannot read are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

class SystemDriveClassifier : public DriveClassifier {
 public:
  // The sources default to the running system's; tests give fixtures.
  explicit SystemDriveClassifier(std::string mountinfo_path = "/proc/self/mountinfo",
                                 std::string sysfs_root = "/sys");
  std::optional<FolderDrive> classify(const std::string& folder) const override;

 private:
  DriveKind device_kind(const std::string& source) const;

  std::string mountinfo_path_;
  std::string sysfs_root_;
};

}  // namespace kavri::storage
