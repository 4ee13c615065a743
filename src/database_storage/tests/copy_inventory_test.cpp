/*
 * Checks how the list of known database copies is read, extended and recorded at opening, over
 * real files in a temporary folder with a fake that can make single file operations fail. A test
 * usually stores a list as raw text, calls the inventory functions, and compares the returned
 * list, the error text or the bytes left on disk. Reading puts the active database in front of
 * what the file holds, so the returned list and the stored one can differ, and the tests look at
 * both. What does not fit into the file is reported on stderr, which some tests capture.
 */
#include "database_storage/copy_inventory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/placement_records.h"
#include "database_storage/tests/placement_fixture.h"

namespace kavri::storage {
namespace {

using kavri::testing::read_test_file;
using kavri::testing::write_test_file;
namespace fs = std::filesystem;

constexpr const char* kUnsupported = "Инвентарь содержит неподдерживаемый путь базы.";

class CopyInventoryTest : public testing::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    // The folders used here are set by the base class, so its SetUp has to run first.
    other_ = chosen_;
    active_ = home_ + "/kavri-v3.db";
  }

  std::string file() { return home_ + "/database-copy-inventory-v1.json"; }
  // Builds the file by hand, past the module's own writer, so that a test can store lists the
  // writer would refuse. Paths go in unescaped and must hold no quote or backslash. The comma
  // comes before each entry but the first: a and b give ["a","b"], and an empty list gives [].
  void write_paths(const std::vector<std::string>& paths) {
    std::string text = "{\"version\":1,\"paths\":[";
    for (std::size_t i = 0; i < paths.size(); ++i) {
      text += (i ? ",\"" : "\"") + paths[i] + "\"";
    }
    write_test_file(file(), text + "]}");
  }
  // Folds both outcomes into one string, so that a test can compare success and the exact error
  // text in the same way.
  std::string read_error() {
    auto list = read_copy_inventory(fake_.services);
    return list.ok() ? "ok" : list.error().message;
  }

  std::string other_, active_;
};

TEST_F(CopyInventoryTest, StartsWithTheActiveDatabaseAndWritesThePrettyForm) {
  auto list = read_copy_inventory(fake_.services);
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(list.value(), std::vector<std::string>{active_});
  ASSERT_TRUE(write_copy_inventory(fake_.services, {active_}).ok());
  EXPECT_EQ(read_test_file(file()),
            "{\n  \"version\": 1,\n  \"paths\": [\n    \"" + active_ + "\"\n  ]\n}");
  // A path given twice, or given through a link to its folder, is added once.
  fs::create_directory_symlink(other_, temp_.file("link"));
  ASSERT_TRUE(write_copy_inventory(fake_.services,
                                   {other_ + "/kavri-v3.db", temp_.file("link") + "/kavri-v3.db"})
                  .ok());
  // The active database is not among the paths given to the second write. It stays from the first
  // write and keeps its place at the front.
  EXPECT_EQ(read_test_file(file()), "{\n  \"version\": 1,\n  \"paths\": [\n    \"" + active_ +
                                        "\",\n    \"" + other_ + "/kavri-v3.db\"\n  ]\n}");
}

TEST_F(CopyInventoryTest, ListsTheActiveDatabaseFirstAndOnce) {
  const std::string displaced = other_ + "/kavri-v3.before-kavri-move-1-2.db";
  const std::string migrating = other_ + "/.kavri-v3.db.migrating-1-3";
  // The active database is stored last on purpose: the list read back must move it to the front
  // without repeating it, and keep the other three in their stored order.
  write_paths({other_ + "/kavri-v3.db", displaced, migrating, active_});
  auto list = read_copy_inventory(fake_.services);
  ASSERT_TRUE(list.ok()) << list.error().message;
  // The displaced and the temporary copies' files do not exist: their folder does, so they stay
  // listed.
  EXPECT_EQ(list.value(),
            (std::vector<std::string>{active_, other_ + "/kavri-v3.db", displaced, migrating}));
}

TEST_F(CopyInventoryTest, RefusesInventoriesByTheirLimitsAndNames) {
  // The limit is 128 stored entries: numbers 0 to 127 are accepted, and the one with x makes 129
  // and is refused. The limit applies to the file, since reading still adds the active database to
  // a full list without an error.
  std::vector<std::string> full;
  for (int i = 0; i < 128; ++i) {
    full.push_back(other_ + "/kavri-v3.before-kavri-move-" + std::to_string(i) + ".db");
  }
  write_paths(full);
  EXPECT_EQ(read_error(), "ok");
  full.push_back(other_ + "/kavri-v3.before-kavri-move-x.db");
  write_paths(full);
  EXPECT_EQ(read_error(), "Инвентарь копий базы имеет неизвестный формат.");

  write_test_file(file(), std::string(65537, ' '));
  EXPECT_EQ(read_error(), "Инвентарь копий базы повреждён.");
  // The object takes 24 bytes, so 65512 spaces bring the file to exactly 65536 bytes, the largest
  // size accepted. White space after the value is no error.
  write_test_file(file(), "{\"version\":1,\"paths\":[]}" + std::string(65536 - 24, ' '));
  EXPECT_EQ(read_error(), "ok");
  // Version 2 parses as a record and is refused afterwards for its value, while a missing key
  // already fails the parsing. That is why the two messages differ.
  write_test_file(file(), "{\"version\":2,\"paths\":[]}");
  EXPECT_EQ(read_error(), "Инвентарь копий базы имеет неизвестный формат.");
  write_test_file(file(), "{\"version\":1}");
  EXPECT_EQ(read_error(), "Инвентарь копий базы повреждён.");

  // Each entry breaks one rule of the accepted paths: a companion's ending, a relative path, other
  // letter case, no file name, another extension, a missing dot before db, and nothing after the
  // migrating prefix.
  for (const std::string& entry :
       {other_ + "/kavri-v3.db-wal", std::string("relative/kavri-v3.db"), other_ + "/KAVRI-v3.db",
        other_ + "/", other_ + "/kavri-v3.before-kavri-move-.sqlite",
        other_ + "/kavri-v3.before-kavri-move-db", other_ + "/.kavri-v3.db.migrating-"}) {
    SCOPED_TRACE(entry);
    write_paths({entry});
    EXPECT_EQ(read_error(), kUnsupported);
  }
}

TEST_F(CopyInventoryTest, KeepsAnEntryWhoseFolderHasGoneSoTheLibraryStillOpens) {
  // A copy on a drive that is not plugged in: every opening reads the inventory.
  const std::string unplugged = temp_.file("unplugged/kavri-v3.db");
  write_paths({unplugged});
  auto list = read_copy_inventory(fake_.services);
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(list.value(), (std::vector<std::string>{active_, unplugged}));
  ASSERT_TRUE(write_copy_inventory(fake_.services, {active_}).ok());
  // The write was given the active database alone, so the entry can only come from the stored
  // list, which is merged in without its folder being there.
  EXPECT_NE(read_test_file(file()).find(unplugged), std::string::npos);
  // A path given by a caller must still name an existing folder.
  EXPECT_EQ(write_copy_inventory(fake_.services, {temp_.file("gone/kavri-v3.db")}).error().message,
            "Не удалось открыть папку из инвентаря базы: No such file or directory (os error 2)");
}

TEST_F(CopyInventoryTest, NeverWritesMoreEntriesThanAReaderAcceptsAndLeavesOutWhatDoesNotFit) {
  std::vector<std::string> copies;
  for (int i = 0; i < 128; ++i) {
    copies.push_back(other_ + "/kavri-v3.before-kavri-move-" + std::to_string(i) + ".db");
  }
  // Parses the file itself instead of calling read_copy_inventory, which adds the active database
  // in front and would hide that it was left out of the file.
  const auto file_entries = [&] {
    auto inventory = copy_inventory_from_json(read_test_file(file()));
    EXPECT_TRUE(inventory.ok());
    return inventory.ok() ? inventory->paths : std::vector<std::string>();
  };
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> added;
    std::vector<std::string> written;
    std::vector<std::string> left_out;
  };
  // With 127 copies one place is free; adding the active database fills it and makes a list of
  // exactly 128.
  const std::vector<std::string> others(copies.begin(), copies.end() - 1);
  std::vector<std::string> active_and_others = {active_};
  active_and_others.insert(active_and_others.end(), others.begin(), others.end());
  // Stored entries go before new ones, and the active database before other new paths. In the last
  // case 127 are stored, the active database takes the 128th place, and the added path is left
  // out.
  const Case cases[] = {
      // A full list without the active database (it was moved here by hand, or the list filled
      // up elsewhere): every recorded copy stays, the active database is left out.
      {"full without the active database", copies, {active_}, copies, {active_}},
      {"full with it, and a new path",
       active_and_others,
       {other_ + "/kavri-v3.db"},
       active_and_others,
       {other_ + "/kavri-v3.db"}},
      {"one place left",
       others,
       {other_ + "/kavri-v3.db"},
       active_and_others,
       {other_ + "/kavri-v3.db"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_paths(c.stored);
    ::testing::internal::CaptureStderr();
    // Leaving a path out does not fail the write: the status is success, and stderr is the one
    // place here that names the path.
    Status status = write_copy_inventory(fake_.services, c.added);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(file_entries(), c.written);
    EXPECT_EQ(read_error(), "ok");
    for (const std::string& path : c.left_out) {
      EXPECT_NE(said.find(path + " is left out"), std::string::npos) << said;
    }
  }
  // What a move would make of a full list is told before it copies anything.
  write_paths(copies);
  // The size is counted without the cap: 128 stored copies, the active database and the new path
  // make 130, so the caller can see that the result would not fit.
  EXPECT_EQ(inventory_size_after(fake_.services, {other_ + "/kavri-v3.db"}).value(), 130u);
}

TEST_F(CopyInventoryTest, OpeningRecordsTheDatabaseWhateverTheFileHolds) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::string full = "{\"version\":1,\"paths\":[";
  for (int i = 0; i < 128; ++i) {
    full +=
        (i ? ",\"" : "\"") + other_ + "/kavri-v3.before-kavri-move-" + std::to_string(i) + ".db\"";
  }
  full += "]}";
  // All three contents are refused by a reader, each at a different stage: the parsing, the
  // version check and the path check.
  const Case untouched[] = {
      {"damaged", "{\"version\":1"},
      {"of an unknown format", "{\"version\":2,\"paths\":[]}"},
      {"naming an unsupported path", "{\"version\":1,\"paths\":[\"relative/kavri-v3.db\"]}"},
  };
  for (const Case& c : untouched) {
    SCOPED_TRACE(c.name);
    write_test_file(file(), c.content);
    ::testing::internal::CaptureStderr();
    Status status = record_opened_database(fake_.services);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(read_test_file(file()), c.content);  // kept for the reset to report
    EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
    // What reads the list for a move or a reset still refuses it.
    EXPECT_NE(read_error(), "ok");
  }
  write_test_file(file(), full);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(record_opened_database(fake_.services).ok());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(active_ + " is left out"),
            std::string::npos);
  // The full list keeps its 128 entries, as the opening neither drops a recorded copy nor exceeds
  // the limit to make room for itself.
  EXPECT_EQ(copy_inventory_from_json(read_test_file(file()))->paths.size(), 128u);

  // A file that cannot be reached still stops the opening.
  fake_.files.fail_when = [](const std::string& operation, const std::string& path) {
    return operation == "read_file" && path.find("inventory") != std::string::npos ? EROFS : 0;
  };
  EXPECT_EQ(record_opened_database(fake_.services).error().message,
            "Не удалось прочитать инвентарь копий базы: Read-only file system (os error 30)");
}

TEST_F(CopyInventoryTest, OpeningWritesTheListOnlyWhenItDoesNotStartWithTheDatabase) {
  const std::string copy = other_ + "/kavri-v3.db";
  const struct {
    const char* name;
    std::vector<std::string> stored;  // none: no file
    bool written;
    std::vector<std::string> after;
  } cases[] = {
      {"no file", {}, true, {active_}},
      {"listed first", {active_, copy}, false, {active_, copy}},
      {"listed after a copy", {copy, active_}, true, {active_, copy}},
      {"not listed", {copy}, true, {active_, copy}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file left by the turn before would otherwise serve as the stored list of this one.
    fs::remove(file());
    if (!c.stored.empty()) write_paths(c.stored);
    const std::string before = c.stored.empty() ? "" : read_test_file(file());
    bool wrote = false;
    // The hook is used as a probe here: it returns 0, so nothing fails, and it notes when a file
    // for the inventory is created, the first step of a side file write. Comparing contents alone
    // would miss a rewrite with the same bytes.
    fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
      if (operation == "create_file" && path.find("inventory") != std::string::npos) wrote = true;
      return 0;
    };
    Status status = record_opened_database(fake_.services);
    // The hook holds a reference to this turn's flag, so it is removed before the flag goes out of
    // scope.
    fake_.files.fail_when = nullptr;
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(wrote, c.written);
    if (!c.written) {
      EXPECT_EQ(read_test_file(file()), before);
    }
    auto list = read_copy_inventory(fake_.services);
    ASSERT_TRUE(list.ok()) << list.error().message;
    EXPECT_EQ(list.value(), c.after);
  }
}

TEST_F(CopyInventoryTest, KeepsThePreviousInventoryWhenAWriteFails) {
  ASSERT_TRUE(write_copy_inventory(fake_.services, {active_}).ok());
  const std::string before = read_test_file(file());
  // The first three operations fail while the new file is being written, the last two while the
  // stored list is being read. A write needs that list to merge into, so it must stop there rather
  // than replace entries it could not read.
  const struct {
    const char* operation;
    const char* expected;
  } cases[] = {
      {"create_file",
       "Не удалось подготовить инвентарь копий базы: Read-only file system (os error 30)"},
      {"sync",
       "Не удалось надёжно записать инвентарь копий базы: Read-only file system (os error 30)"},
      {"rename", "Не удалось применить инвентарь копий базы: Read-only file system (os error 30)"},
      {"status", "Не удалось проверить инвентарь копий базы: Read-only file system (os error 30)"},
      {"read_file",
       "Не удалось прочитать инвентарь копий базы: Read-only file system (os error 30)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
      // Matching a part of the name covers the temporary file as well as the target, since the
      // creation concerns the temporary one.
      bool inventory = path.find("database-copy-inventory") != std::string::npos;
      return inventory && operation == std::string(c.operation) ? EROFS : 0;
    };
    Status status = write_copy_inventory(fake_.services, {other_ + "/kavri-v3.db"});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, c.expected);
    fake_.files.fail_when = nullptr;
    EXPECT_EQ(read_test_file(file()), before);
  }
}

}  // namespace
}  // namespace kavri::storage
