/*
 * Pins down how paths are treated as raw bytes and as readable text: repair of invalid UTF-8,
 * exact comparison, splitting, containment and the names derived from a database path. The tests
 * work on literal strings, need no files and share no state, so they can run in any order.
 */
#include "database_storage/path_text.h"

#include <gtest/gtest.h>

namespace kavri::storage {
namespace {

TEST(PathText, ReplacesInvalidBytesAndKeepsValidText) {
  EXPECT_EQ(path_text("/home/user/Документы"), "/home/user/Документы");
  // The literal is split because a hex escape takes in every hex digit after it, so the b would
  // become part of it. The lone 0xFF comes back as EF BF BD, which is U+FFFD.
  EXPECT_EQ(path_text("/tmp/a\xff"
                      "b"),
            "/tmp/a\xEF\xBF\xBD"
            "b");
  // A truncated sequence is one replacement, and the byte after it survives.
  EXPECT_EQ(path_text("/x\xd0/y"), "/x\xEF\xBF\xBD/y");
  // C0 AF is an overlong spelling of the slash, which UTF-8 forbids, so it must not pass as valid.
  EXPECT_FALSE(is_valid_unicode_path("/tmp/\xc0\xaf"));
  EXPECT_TRUE(is_valid_unicode_path("/tmp/ok"));
}

TEST(PathText, ComparesPathsExactly) {
  EXPECT_TRUE(same_path_text("/home/u/Data", "/home/u/Data"));
  // Linux file systems tell these apart, so the placement does too.
  EXPECT_FALSE(same_path_text("/home/u/Data", "/home/u/data"));
  // Even a trailing slash counts as a difference here, while the containment check further down
  // ignores it.
  EXPECT_FALSE(same_path_text("/home/u/Data/", "/home/u/Data"));
  // Two names that are not UTF-8 read alike as text but are different folders.
  EXPECT_FALSE(same_path_text("/home/u/\xff", "/home/u/\xfe"));
}

// The root is a component of its own. Empty parts and inner dots vanish, but a leading dot and the
// double dots stay, because nothing is resolved.
TEST(PathText, SplitsPathsIntoComponents) {
  struct Case {
    const char* path;
    std::vector<std::string> components;
  } cases[] = {
      {"/", {"/"}},
      {"/a//b/./c/", {"/", "a", "b", "c"}},
      {"./a/../b", {".", "a", "..", "b"}},
      {"a/b", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(path_components(c.path), c.components) << c.path;
}

// Containment goes by whole components after the split, so doubled slashes do not matter and a
// folder lies within itself.
TEST(PathText, TellsWhetherAPathLiesWithinAFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
  } cases[] = {
      {"/opt/kavri", "/opt/kavri", true},
      {"/opt/kavri/data/x", "/opt/kavri", true},
      {"/opt//kavri/./data", "/opt/kavri/", true},
      {"/opt/kavri-data", "/opt/kavri", false},  // a sibling that shares the name's start
      {"/opt", "/opt/kavri", false},
      {"/opt/Kavri/data", "/opt/kavri", false},
      {"/anything", "/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_within_folder(c.path, c.folder), c.within) << c.path << " in " << c.folder;
  }
}

TEST(PathText, NamesTheFilesOfOneDatabase) {
  auto files = database_file_set("/d/kavri-v3.db");
  EXPECT_EQ(files[0], "/d/kavri-v3.db");
  EXPECT_EQ(files[1], "/d/kavri-v3.db-wal");
  EXPECT_EQ(files[2], "/d/kavri-v3.db-shm");
  EXPECT_EQ(temporary_side_file("/d/database-location-v1.json"),
            "/d/database-location-v1.json.tmp");
  EXPECT_EQ(parent_of("/d/kavri-v3.db"), "/d");
  EXPECT_EQ(parent_of("/kavri-v3.db"), "/");
  EXPECT_EQ(parent_of("/"), "");
  // Doubled and trailing slashes are skipped: the last name is e, so the parent is /d.
  EXPECT_EQ(parent_of("/d//e/"), "/d");
  EXPECT_EQ(file_name_of("/d/kavri-v3.db"), "kavri-v3.db");
  EXPECT_EQ(join_path("/", "x"), "/x");
}

}  // namespace
}  // namespace kavri::storage
