/*
 * Checks the replacement of a whole file against a real temporary folder, through a path and
 * through a folder descriptor. The calls answer 0 or an errno value, and the tests compare that
 * and then look at the disk: the content, the permissions and the names left in the folder. Each
 * test gets its own folder from the fixture, so those names are exactly what the test made.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_folder.h"

namespace kavri {
namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A folder is listed in no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFile : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }
  kavri::testing::TempFolder temp_;
  // Initialized from temp_, so it must stay declared after it.
  std::string dir_ = temp_.path();
};

TEST_F(AtomicFile, ReplacesOrCreatesTheWholeFileAndLeavesNothingElse) {
  write("backup", "old");
  ::chmod((dir_ + "/backup").c_str(), 0600);
  ASSERT_EQ(replace_file_at_path(dir_ + "/backup", "new content"), 0);
  ASSERT_EQ(replace_file_at_path(dir_ + "/fresh", "fresh"), 0);
  EXPECT_EQ(read(dir_ + "/backup"), "new content");
  EXPECT_EQ(read(dir_ + "/fresh"), "fresh");
  // The mode 0600 set above must survive the replacement.
  EXPECT_EQ(fs::status(dir_ + "/backup").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The full list of names also shows that no temporary file was left behind.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"backup", "fresh"}));
}

// A write that stops part-way (the disk full, here the file-size limit) keeps the earlier file
// whole, or no file at all, and removes its temporary.
TEST_F(AtomicFile, AWriteThatFailsPartWayKeepsTheEarlierFileAndRemovesItsTemporary) {
  write("backup", "the earlier backup");
  const std::string large(64 * 1024, 'x');
  {
    // The 65536 bytes of content cross this limit of 4096 part-way. The block ends before the
    // checks, which puts the process's earlier limit back.
    testing::FileSizeLimit limit(4096);
    EXPECT_EQ(replace_file_at_path(dir_ + "/backup", large), EFBIG);
    EXPECT_EQ(replace_file_at_path(dir_ + "/absent", large), EFBIG);
  }
  EXPECT_EQ(read(dir_ + "/backup"), "the earlier backup");
  // "absent" must not exist either, not even in part.
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"backup"});
}

TEST_F(AtomicFile, ALinkIsRefusedInAFolderAndFollowedAtAPath) {
  write("victim", "keep");
  fs::create_symlink(dir_ + "/victim", dir_ + "/link");
  const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // Here the last part of the path is a link, and the call must fail without touching what it
  // points to.
  EXPECT_EQ(replace_file_in_folder(folder, "link", "planted", true), ELOOP);
  ::close(folder);
  EXPECT_EQ(read(dir_ + "/victim"), "keep");
  ASSERT_EQ(replace_file_at_path(dir_ + "/link", "through the link"), 0);
  // The link must still be a link: the new content belongs in its target, not in its place.
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link"));
  EXPECT_EQ(read(dir_ + "/victim"), "through the link");
}

TEST_F(AtomicFile, AMissingFolderIsAnswered) {
  EXPECT_EQ(replace_file_at_path(dir_ + "/gone/file", "x"), ENOENT);
  // Nothing follows the last slash, so the path names the folder itself.
  EXPECT_EQ(replace_file_at_path(dir_ + "/", "x"), EISDIR);
}

}  // namespace
}  // namespace kavri
