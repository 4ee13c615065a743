#include "database_storage/full_reset.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/database_location.h"
#include "database_storage/placement_commands.h"
#include "database_storage/tests/kill_points.h"
#include "database_storage/tests/library_fixture.h"
#include "database_storage/tests/placement_fixture.h"
#include "sqlite/schema.h"

namespace kavri::storage {
namespace {

using kavri::testing::write_test_file;
namespace fs = std::filesystem;

class FullResetTest : public testing::PlacementTest {
 protected:
  // The files of one database as the scope lists them.
  std::string file_set(const std::string& database) {
    return "\"" + database + "\",\"" + database + "-wal\",\"" + database + "-shm\",\"" + database +
           "-journal\"";
  }
  // A library at home moved to the chosen folder and back: three databases are known.
  void move_out_and_back() {
    testing::make_library(home_ + "/kavri-v3.db", "home");
    fake_.now = 1;
    ASSERT_EQ(answer(relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
    fake_.now = 2;
    ASSERT_EQ(answer(restore_default_database_location(fake_.services)).rfind("{", 0), 0u);
  }
};

TEST_F(FullResetTest, ScopeOfAFreshInstallationIsTheDefaultDatabase) {
  EXPECT_EQ(answer(get_reset_scope(fake_.services)),
            "{\"databaseFiles\":[" + file_set(home_ + "/kavri-v3.db") + "]}");
  store::set_schema_ready(true);
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null");
  EXPECT_FALSE(store::schema_ready());
}

TEST_F(FullResetTest, DeletesEveryKnownFileAndTheSideFiles) {
  move_out_and_back();
  const std::string set_aside = home_ + "/kavri-v3.before-kavri-move-4242-2.db";
  EXPECT_EQ(answer(get_reset_scope(fake_.services)),
            "{\"databaseFiles\":[" + file_set(home_ + "/kavri-v3.db") + "," +
                file_set(chosen_ + "/kavri-v3.db") + "," + file_set(set_aside) + "]}");
  write_test_file(chosen_ + "/notes.txt", "not ours");
  // A rollback journal left beside a copy (by a copy that was killed) is one of its files too.
  write_test_file(chosen_ + "/kavri-v3.db-journal", "hot journal");
  write_test_file(set_aside + "-journal", "hot journal");
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null");
  EXPECT_EQ(fs::directory_iterator(home_), fs::directory_iterator());
  EXPECT_FALSE(fs::exists(chosen_ + "/kavri-v3.db"));
  EXPECT_FALSE(fs::exists(chosen_ + "/kavri-v3.db-journal"));
  EXPECT_TRUE(fs::exists(chosen_ + "/notes.txt"));
  EXPECT_EQ(answer(get_database_location(fake_.services)),
            "{\"path\":\"" + home_ + "/kavri-v3.db\",\"directory\":\"" + home_ +
                "\",\"defaultDirectory\":\"" + home_ +
                "\",\"isDefault\":true,\"exists\":false,\"sizeBytes\":0}");
}

TEST_F(FullResetTest, KeepsTheSideFilesAndListsEveryFileItCouldNotDelete) {
  move_out_and_back();
  const std::string home_db = home_ + "/kavri-v3.db";
  const std::string chosen_db = chosen_ + "/kavri-v3.db";
  fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
    return operation == "remove_file" && (path == home_db || path == chosen_db) ? EBUSY : 0;
  };
  store::set_schema_ready(true);
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)),
            "error: Не удалось удалить известные файлы базы:\n" + home_db +
                ": Device or resource busy (os error 16)\n" + chosen_db +
                ": Device or resource busy (os error 16)");
  EXPECT_FALSE(store::schema_ready());
  EXPECT_TRUE(fs::exists(home_ + "/database-copy-inventory-v1.json"));
  EXPECT_FALSE(fs::exists(home_ + "/kavri-v3.before-kavri-move-4242-2.db"));
  fake_.files.fail_when = nullptr;
  // Everything is still known, so a second reset finishes the work.
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null");
  EXPECT_FALSE(fs::exists(chosen_db));
}

TEST_F(FullResetTest, DeletesNothingWhenTheSideFilesCannotBeRead) {
  testing::make_library(home_ + "/kavri-v3.db", "home");
  write_test_file(home_ + "/database-location-v1.json", "{");
  const char* damaged = "error: Файл настройки расположения базы повреждён.";
  EXPECT_EQ(answer(get_reset_scope(fake_.services)), damaged);
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), damaged);
  EXPECT_TRUE(fs::exists(home_ + "/kavri-v3.db"));
  EXPECT_TRUE(fs::exists(home_ + "/database-location-v1.json"));
}

TEST_F(FullResetTest, ReportsASideFileThatCannotBeDeleted) {
  testing::make_library(home_ + "/kavri-v3.db", "home");
  write_test_file(home_ + "/database-copy-inventory-v1.json",
                  "{\"version\":1,\"paths\":[\"" + home_ + "/kavri-v3.db\"]}");
  fake_.files.fail_when = [](const std::string& operation, const std::string& path) {
    return operation == "remove_file" && path.find("inventory") != std::string::npos ? EROFS : 0;
  };
  EXPECT_EQ(
      answer(reset_all_known_database_data(fake_.services)),
      "error: Не удалось завершить сброс локальной базы: Read-only file system (os error 30)");
  EXPECT_FALSE(fs::exists(home_ + "/kavri-v3.db"));
}

// A reset killed at any file operation (after a move out, so that the location names the chosen
// folder and the old database waits at home) leaves a library that opens: the location never
// names a folder whose database is gone. And a second reset then finishes the job: no database
// file and no side file is left.
TEST_F(FullResetTest, SurvivesBeingKilledAtAnyStepAndASecondResetFinishes) {
  testing::make_library(home_ + "/kavri-v3.db", "home");
  fake_.now = 1;
  ASSERT_EQ(answer(relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
  const auto home_files = testing::files_in(home_);
  const auto chosen_files = testing::files_in(chosen_);
  bool finished = false;
  int steps = 0;
  for (int kill_at = 1; !finished && kill_at < 100; ++kill_at) {
    bool reset = false;
    finished = testing::run_killed_at(
        fake_.files, kill_at, [&] { return reset_all_known_database_data(fake_.services).ok(); },
        &reset);
    if (finished) {
      EXPECT_TRUE(reset);
    }
    auto location = resolve_database_location(fake_.services);
    ASSERT_TRUE(location.ok()) << "killed at " << kill_at << ": " << location.error().message;
    // A chosen folder's database is never created anew: it must still be there.
    EXPECT_TRUE(location->is_default || fs::exists(location->database_path))
        << "killed at " << kill_at << ": the location names " << location->database_path;
    EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null")
        << "killed at " << kill_at;
    const auto left = testing::database_files_in({home_, chosen_});
    EXPECT_TRUE(left.empty()) << "killed at " << kill_at << ", left: " << left.front();
    EXPECT_EQ(testing::names_in(home_), std::set<std::string>{}) << "killed at " << kill_at;
    ++steps;
    testing::put_back(home_, home_files);
    testing::put_back(chosen_, chosen_files);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(steps, 4);
  std::printf("reset killed at %d points\n", steps - 1);
}

}  // namespace
}  // namespace kavri::storage
