#include "database_storage/full_reset.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/placement_commands.h"
#include "database_storage/tests/library_fixture.h"
#include "database_storage/tests/placement_fixture.h"
#include "sqlite/schema.h"

namespace kavri::storage {
namespace {

using kavri::testing::write_test_file;
namespace fs = std::filesystem;

class FullResetTest : public testing::PlacementTest {
 protected:
  std::string triple(const std::string& database) {
    return "\"" + database + "\",\"" + database + "-wal\",\"" + database + "-shm\"";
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
            "{\"databaseFiles\":[" + triple(home_ + "/kavri-v3.db") + "]}");
  store::set_schema_ready(true);
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null");
  EXPECT_FALSE(store::schema_ready());
}

TEST_F(FullResetTest, DeletesEveryKnownFileAndTheSideFiles) {
  move_out_and_back();
  const std::string set_aside = home_ + "/kavri-v3.before-kavri-move-4242-2.db";
  EXPECT_EQ(answer(get_reset_scope(fake_.services)),
            "{\"databaseFiles\":[" + triple(home_ + "/kavri-v3.db") + "," +
                triple(chosen_ + "/kavri-v3.db") + "," + triple(set_aside) + "]}");
  write_test_file(chosen_ + "/notes.txt", "not ours");
  EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null");
  EXPECT_EQ(fs::directory_iterator(home_), fs::directory_iterator());
  EXPECT_FALSE(fs::exists(chosen_ + "/kavri-v3.db"));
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

}  // namespace
}  // namespace kavri::storage
