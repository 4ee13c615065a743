/*
 * Checks how SystemDriveClassifier turns a folder into a drive kind and a volume-root flag. The
 * fixture writes a mount table and a small sysfs tree into a temporary folder before each of its
 * tests, and the tests hand those two paths to the constructor, so the answers do not depend on
 * the disks of the machine. The last test stands outside the fixture and uses the default
 * constructor, which reads the running system.
 */
#include "database_storage/drive_classifier.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"

namespace kavri::storage {
namespace {

using kavri::testing::TempFolder;
using kavri::testing::write_test_file;

// The fifth field of a row is the mount point; the file system type and the device follow the lone
// dash. The doubled backslash puts \040 in the file, the octal escape for a space, so that row
// mounts "/srv/my data".
constexpr const char* kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 22 0:25 / /home/net rw - nfs4 server:/export rw\n"
    "31 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
    "32 22 0:27 / /run/ram rw shared:5 master:1 - tmpfs tmpfs rw\n"
    "33 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
    "34 22 259:1 / /srv/my\\040data rw - ext4 /dev/nvme0n1p1 rw\n"
    "35 22 0:30 / /var/lib/docker rw - overlay overlay rw\n"
    "36 31 8:33 / /mnt/usb rw - ext4 /dev/sdc1 rw\n"
    "37 22 7:9 / /srv/image rw - ext4 /dev/loop9 rw\n"
    "not a mount line\n";

class DriveClassifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    write_test_file(temp_.file("mountinfo"), kMountInfo);
    const std::string devices = temp_.file("sys/devices");
    const struct {
      const char* disk;
      const char* partition;
      const char* removable;
    } disks[] = {{"sda", "sda2", "0"},
                 {"sdb", "sdb1", "1"},
                 {"sdc", "sdc1", "1"},
                 {"nvme0n1", "nvme0n1p1", "0"}};
    // create_symlink does not create parent folders, so the folder of the links has to exist
    // before the loop.
    fs::create_directories(temp_.file("sys/class/block"));
    for (const auto& d : disks) {
      std::string disk = devices + "/" + d.disk;
      fs::create_directories(disk + "/" + d.partition);
      write_test_file(disk + "/removable", std::string(d.removable) + "\n");
      write_test_file(disk + "/" + d.partition + "/partition", "1\n");
      // The link leads from the partition's name to its directory inside the disk's, and the
      // removable flag lies one level up: sdb1 leads to sys/devices/sdb/sdb1, the flag is
      // sys/devices/sdb/removable.
      fs::create_symlink(disk + "/" + d.partition, temp_.file("sys/class/block/") + d.partition);
    }
  }

  TempFolder temp_;
};

// The root flag is expected only where the folder is itself a mount point. Mount points match by
// whole path components: "/srv/my" is not inside "/srv/my data", so it falls to the mount of "/".
TEST_F(DriveClassifierTest, ClassifiesTheMountThatHoldsTheFolder) {
  SystemDriveClassifier classifier(temp_.file("mountinfo"), temp_.file("sys"));
  const struct {
    const char* folder;
    DriveKind kind;
    bool root;
  } cases[] = {
      {"/home/user", DriveKind::kFixed, false},
      {"/", DriveKind::kFixed, true},
      {"/home/net/share", DriveKind::kNetwork, false},
      {"/mnt/usb/data", DriveKind::kRemovable, false},  // the later mount hides the first
      {"/mnt/usb", DriveKind::kRemovable, true},
      {"/run/ram/x", DriveKind::kRamDisk, false},
      {"/media/cd", DriveKind::kOptical, true},
      {"/srv/my data/db", DriveKind::kFixed, false},
      {"/srv/my", DriveKind::kFixed, false},
      {"/var/lib/docker/x", DriveKind::kNoDevice, false},
      {"/srv/image/x", DriveKind::kUnknown, false},  // a device that sysfs does not list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::optional<FolderDrive> drive = classifier.classify(c.folder);
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->kind, c.kind);
    EXPECT_EQ(drive->is_volume_root, c.root);
  }
  EXPECT_FALSE(classifier.classify("relative").has_value());
}

TEST_F(DriveClassifierTest, AnswersNothingWithoutAMountTable) {
  SystemDriveClassifier classifier(temp_.file("missing"), temp_.file("sys"));
  EXPECT_FALSE(classifier.classify("/home").has_value());
}

// The kind is not checked, because it depends on the machine that runs the test.
TEST(SystemDriveClassifier, FindsTheMountOfTheRunningSystemsRoot) {
  SystemDriveClassifier classifier;
  std::optional<FolderDrive> drive = classifier.classify("/");
  ASSERT_TRUE(drive.has_value());
  EXPECT_TRUE(drive->is_volume_root);
}

}  // namespace
}  // namespace kavri::storage
