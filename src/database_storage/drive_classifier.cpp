/*
 * Tells what kind of drive holds a folder by finding its mount and judging that mount. classify
 * reads the mount table afresh on each call, parse_mountinfo turns it into entries, and the
 * deepest entry at or above the folder is chosen. Its file-system type is looked up first; a type
 * in none of the three name sets goes on to device_kind, which follows the source device into
 * sysfs and reads its removable flag. Files are read through system_file_ops, so a fixture enters
 * through the two constructor paths.
 */
#include "database_storage/drive_classifier.h"

#include <stdlib.h>

#include <set>

#include "database_storage/file_ops.h"
#include "database_storage/path_text.h"

namespace kavri::storage {
namespace {

const std::set<std::string_view> kNetworkFileSystems = {
    "nfs",   "nfs4",       "cifs",        "smb3",        "smbfs",          "ncpfs",
    "afs",   "9p",         "ceph",        "glusterfs",   "lustre",         "coda",
    "davfs", "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.glusterfs", "fuse.s3fs",
};
const std::set<std::string_view> kMemoryFileSystems = {"tmpfs", "ramfs"};
const std::set<std::string_view> kOpticalFileSystems = {"iso9660", "udf"};

// Mount points escape blanks, tabs, line feeds and backslashes as three octal digits.
std::string unescape_octal(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The last of the three digits sits at i + 3, so that index must exist. A blank arrives as
    // \040 and gives 0 * 64 + 4 * 8 + 0 = 32; a backslash without three octal digits after it is
    // kept as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The fields are views into the line, valid only as long as its text; a run of blanks yields no
// empty field.
std::vector<std::string_view> split_blanks(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    if (end > i) fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

// An unreadable file and an empty one both give an empty string. Trimming the line feed lets a
// flag file holding "0\n" compare equal to "0".
std::string read_trimmed(const std::string& path) {
  std::string content;
  if (system_file_ops().read_file(path, &content) != 0) return std::string();
  while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
  return content;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string_view> fields = split_blanks(text.substr(start, end - start));
    // Moved on before the checks below, so that skipping a line still reaches the next one.
    start = end + 1;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // The search starts after the six fixed fields, so a "-" among them is not taken for the
    // separator. Type and source must both follow it: with the separator at 6, the line needs at
    // least nine fields.
    if (fields.size() < 5 || separator + 2 >= fields.size()) continue;
    entries.push_back(MountEntry{unescape_octal(fields[4]), std::string(fields[separator + 1]),
                                 unescape_octal(fields[separator + 2])});
  }
  return entries;
}

SystemDriveClassifier::SystemDriveClassifier(std::string mountinfo_path, std::string sysfs_root)
    : mountinfo_path_(std::move(mountinfo_path)), sysfs_root_(std::move(sysfs_root)) {}

DriveKind SystemDriveClassifier::device_kind(const std::string& source) const {
  if (!is_absolute_path(source) || source.rfind("/dev/", 0) != 0) return DriveKind::kNoDevice;
  std::string device = source;
  std::string resolved;
  // sysfs lists devices by kernel name, so a link such as one under /dev/mapper is resolved first;
  // if that fails, the name in the table is tried.
  if (system_file_ops().canonicalize(source, &resolved) == 0) device = resolved;
  std::string block = join_path(join_path(sysfs_root_, "class/block"), file_name_of(device));
  std::string block_path;
  // The class/block entry is itself a link. Its resolved path places a partition inside its disk's
  // folder, which is what makes parent_of give the disk.
  if (system_file_ops().canonicalize(block, &block_path) != 0) return DriveKind::kUnknown;
  FileInfo info;
  // A partition's flags are those of the disk it belongs to, its parent in sysfs.
  std::string disk = system_file_ops().status(join_path(block_path, "partition"), &info) == 0
                         ? parent_of(block_path)
                         : block_path;
  std::string removable = read_trimmed(join_path(disk, "removable"));
  if (removable == "0") return DriveKind::kFixed;
  if (removable == "1") return DriveKind::kRemovable;
  // A missing or unreadable flag was read as an empty string and ends here too.
  return DriveKind::kUnknown;
}

std::optional<FolderDrive> SystemDriveClassifier::classify(const std::string& folder) const {
  if (!is_absolute_path(folder)) return std::nullopt;
  std::string table;
  if (system_file_ops().read_file(mountinfo_path_, &table) != 0) return std::nullopt;
  // The mount that holds the folder is the deepest one above it; a later mount on the same
  // point hides the earlier ones.
  const MountEntry* holder = nullptr;
  std::size_t depth = 0;
  std::vector<MountEntry> entries = parse_mountinfo(table);
  for (const MountEntry& entry : entries) {
    if (!is_within_folder(folder, entry.mount_point)) continue;
    // The root counts as one component: for /home/a with mounts / and /home, the depths are 1 and
    // 2, and /home holds the folder.
    std::size_t entry_depth = path_components(entry.mount_point).size();
    if (holder == nullptr || entry_depth >= depth) {
      holder = &entry;
      depth = entry_depth;
    }
  }
  if (holder == nullptr) return std::nullopt;
  FolderDrive drive;
  // Compared by components, so that a trailing or doubled separator makes no difference.
  drive.is_volume_root = path_components(folder) == path_components(holder->mount_point);
  const std::string& type = holder->file_system;
  if (kNetworkFileSystems.count(type) != 0) {
    drive.kind = DriveKind::kNetwork;
  } else if (kMemoryFileSystems.count(type) != 0) {
    drive.kind = DriveKind::kRamDisk;
  } else if (kOpticalFileSystems.count(type) != 0) {
    drive.kind = DriveKind::kOptical;
  } else {
    drive.kind = device_kind(holder->source);
  }
  return drive;
}

}  // namespace kavri::storage
