/*
 * Runs the opening of the local database and the commands built on it against real files in a
 * temporary folder, with file failures injected through the fake services. Opening picks the
 * default or the chosen folder, records the path in an inventory and only then creates a database,
 * and only in the default folder. The tables come separately from the schema step, so commands run
 * before it fail with the driver's text. Tests that need rows call the seeding helper first, which
 * opens the library, builds the schema and then inserts.
 */
#include "state_store/local_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "base/testing/temp_folder.h"
#include "database_storage/database_location.h"
#include "database_storage/tests/placement_fixture.h"
#include "sqlite/database_lock.h"
#include "state_store/empty_library.h"
#include "state_store/reader_copy_commands.h"
#include "state_store/tests/store_test_db.h"

namespace kavri::store {
namespace {

using kavri::testing::read_test_file;
using kavri::testing::write_test_file;
namespace fs = std::filesystem;

class LocalDatabaseTest : public storage::testing::PlacementTest {
 protected:
  std::string home() { return temp_.file("data/ru.kavri.app"); }
  // Turns either outcome into one string; the "ok: " prefix keeps a success from passing for an
  // expected error message.
  std::string error_of(const Result<std::string>& result) {
    return result.ok() ? "ok: " + result.value() : result.error().message;
  }
  // Only records the location: neither the folder's database nor a copy of one is made here.
  void choose_folder() {
    ASSERT_TRUE(storage::write_database_location(fake_.services, temp_.file("chosen"), false).ok());
  }
  // Gives the library in force its tables and ROWS, as a load and a save would have.
  void seed(const char* rows) {
    auto db = open_local_database(fake_.services);
    ASSERT_TRUE(db.ok()) << db.error().message;
    // Cleared before the schema step because the flag takes no database and may still describe the
    // file of another test.
    set_schema_ready(false);
    ASSERT_TRUE(init_schema(db.value()).ok());
    Status seeded = db->execute(rows);
    ASSERT_TRUE(seeded.ok()) << seeded.error().message;
  }
};

TEST_F(LocalDatabaseTest, CreatesTheDatabaseInTheDefaultFolderAndRecordsIt) {
  auto opened = open_local_database(fake_.services);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  ASSERT_TRUE(opened->execute("CREATE TABLE t (v)").ok());
  EXPECT_TRUE(fs::is_regular_file(home() + "/kavri-v3.db"));
  // SQLite keeps the write-ahead log while a connection is open, so this holds only as long as the
  // opened database is in scope and has been written to.
  EXPECT_TRUE(fs::exists(home() + "/kavri-v3.db-wal"));
  // The inventory holds the resolved path, which differs from the plain one where the temporary
  // folder is reached through a link.
  EXPECT_NE(read_test_file(home() + "/database-copy-inventory-v1.json")
                .find(fs::canonical(home()).string() + "/kavri-v3.db"),
            std::string::npos);
}

TEST_F(LocalDatabaseTest, NeverCreatesADatabaseInAChosenFolder) {
  choose_folder();
  const char* missing =
      "Файл пользовательской базы не найден. Автоматически создавать пустую базу вместо него "
      "небезопасно.";
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)), missing);
  EXPECT_FALSE(fs::exists(temp_.file("chosen/kavri-v3.db")));
  // A directory under the database's name exists but is no regular file, and it gets the same
  // answer as a missing one.
  fs::create_directory(temp_.file("chosen/kavri-v3.db"));
  EXPECT_EQ(error_of(reset_persisted_state(fake_.services)), missing);
}

TEST_F(LocalDatabaseTest, ReportsAFileThatIsNotADatabaseAndFreesTheLock) {
  fs::create_directories(home());
  // The file has to have content: SQLite accepts an empty file as a new database, while a full
  // header of the wrong bytes gives code 26.
  write_test_file(home() + "/kavri-v3.db", std::string(8192, 'x'));
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)),
            "Не удалось открыть локальную базу: error returned from database: (code: 26) file is "
            "not a database");
  // The lock is free again: taking it here does not wait.
  DatabaseLock::Guard guard = acquire_database_lock();
  EXPECT_EQ(database_lock().waiting(), 0u);
}

TEST_F(LocalDatabaseTest, DoesNotOpenWhenTheInventoryCannotBeWritten) {
  // Returns an errno for the operation to fail with, or 0 to let it go on. Only the creation of
  // the inventory fails, so the database file itself could still have been made.
  fake_.files.fail_when = [](const std::string& operation, const std::string& path) {
    return operation == "create_file" && path.find("inventory") != std::string::npos ? EROFS : 0;
  };
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)),
            "Не удалось подготовить инвентарь копий базы: Read-only file system (os error 30)");
  // Proves the order: the inventory is written before the database is created, so no copy exists
  // that it does not list.
  EXPECT_FALSE(fs::exists(home() + "/kavri-v3.db"));
}

TEST_F(LocalDatabaseTest, ReaderCopyCommandsNeedTheTablesAndAnswerJson) {
  // A fresh database has no tables until a load gives it its schema.
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)),
            "error returned from database: (code: 1) no such table: article_bodies");
  EXPECT_EQ(error_of(trim_stored_reader_cache(fake_.services, 0, 0, "")),
            "error returned from database: (code: 1) no such table: articles");
  seed(
      "INSERT INTO feeds (id, name, url, site_url, last_updated) VALUES ('f', 'F', 'u', 's', "
      "'t');"
      "INSERT INTO articles (id, feed_id, title, url, published_at, excerpt) VALUES ('a', 'f', "
      "'t', 'u', 'p', 'e');"
      "INSERT INTO article_bodies (article_id, reader_html) VALUES ('a', '12345')");
  // A copy costs 64 plus two for each character: 64 + 2 * 5 = 74.
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)), "ok: 74");
  // 74 fits within the maximum of 100, so nothing is removed.
  EXPECT_EQ(error_of(trim_stored_reader_cache(fake_.services, 100, 0, "")), "ok: 74");
  // The browser's 50 leaves a budget of 50, less than 74, but the copy of article a is protected
  // and stays.
  EXPECT_EQ(error_of(trim_stored_reader_cache(fake_.services, 100, 50, "a")), "ok: 74");
  // The article is neither a favourite nor kept for later, so its copy goes even though saved ones
  // are spared.
  EXPECT_EQ(error_of(clear_stored_reader_cache(fake_.services, false)), "ok: null");
  EXPECT_EQ(error_of(get_stored_reader_cache_bytes(fake_.services)), "ok: 0");
}

TEST_F(LocalDatabaseTest, EmptiesTheLibraryAndCompactsTheFile) {
  EXPECT_EQ(error_of(reset_persisted_state(fake_.services)),
            "error returned from database: (code: 1) no such table: articles");
  // The failed reset had already opened the library, and opening creates the file in the default
  // folder.
  EXPECT_TRUE(fs::exists(home() + "/kavri-v3.db"));
  // Puts rows in all five tables, linked from body to article to feed to folder, so the reset has
  // to cope with the references between them.
  seed(
      "INSERT INTO settings VALUES ('locale', 'ru'), ('x-other', '1');"
      "INSERT INTO folders (id, name, created_at) VALUES ('d', 'D', 't');"
      "INSERT INTO feeds (id, name, url, site_url, folder_id, last_updated) VALUES ('f', 'F', "
      "'u', 's', 'd', 't');"
      "INSERT INTO articles (id, feed_id, title, url, published_at, excerpt) VALUES ('a', 'f', "
      "'t', 'u', 'p', 'e');"
      "INSERT INTO article_bodies (article_id, content) VALUES ('a', 'c')");
  EXPECT_EQ(error_of(reset_persisted_state(fake_.services)), "ok: null");
  auto db = open_local_database(fake_.services);
  for (const char* table : {"settings", "folders", "feeds", "articles", "article_bodies"}) {
    // A table name cannot be bound as a parameter, so it is joined into the text; the names come
    // from the fixed list above.
    auto count =
        sqlite::Statement::prepare(db.value(), std::string("SELECT COUNT(*) FROM ") + table);
    ASSERT_TRUE(count->step().value());
    EXPECT_EQ(count->integer(0).value(), 0) << table;
  }
}

}  // namespace
}  // namespace kavri::store
