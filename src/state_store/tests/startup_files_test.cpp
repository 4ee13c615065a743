// The library's first load meeting damaged files: a database that is not one, one cut short, one
// whose tables are not the library's, a broken location file or copy inventory, a data folder
// that cannot be used. Each gives a clear error (or, for the inventory, which must never keep the
// library from opening, the library as stored) and changes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "base/testing/temp_folder.h"
#include "database_storage/tests/kill_points.h"
#include "database_storage/tests/library_fixture.h"
#include "database_storage/tests/placement_fixture.h"
#include "sqlite/schema.h"
#include "state_store/library_load.h"

namespace kavri::store {
namespace {

using kavri::testing::read_test_file;
using kavri::testing::write_test_file;
namespace fs = std::filesystem;

class StartupFilesTest : public storage::testing::PlacementTest {
 protected:
  std::string home() { return home_; }
  // Every file under the test's folder, by path, with its bytes.
  std::map<std::string, std::string> every_file() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(temp_.path())) {
      if (entry.is_regular_file()) files[entry.path().string()] = read_test_file(entry.path());
    }
    return files;
  }
};

// Opening a database kept in rollback mode switches it to write-ahead logging, which its 100-byte
// header says afterwards (its format bytes and change counters): that is no change of what it
// holds, which is every page after the header.
bool same_content(const std::string& now, const std::string& before) {
  constexpr std::size_t kHeader = 100;
  if (now.size() != before.size()) return false;
  if (!before.starts_with("SQLite format 3") || before.size() < kHeader) return now == before;
  return now.compare(kHeader, std::string::npos, before, kHeader) == 0;
}

// A library database as the program leaves it: its rows checkpointed into the file, so that the
// file alone holds them.
void make_closed_library(const std::string& path) {
  storage::testing::make_library(path, "kept");
  auto db = sqlite::Connection::open(path, storage::testing::library_options(false));
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->execute("PRAGMA journal_mode = DELETE").ok());
}

TEST_F(StartupFilesTest, EachDamagedFileGivesAClearErrorAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& home, const std::string& chosen)> damage;
    const char* error;  // the start of the error, or nullptr when the library loads
  };
  const std::vector<Case> cases = {
      {"a file that is not a database",
       [](const std::string& home, const std::string&) {
         write_test_file(home + "/kavri-v3.db", std::string(8192, 'x'));
       },
       "Не удалось открыть локальную базу: error returned from database: (code: 26) file is not "
       "a database"},
      {"a database cut short",
       [](const std::string& home, const std::string&) {
         make_closed_library(home + "/kavri-v3.db");
         const std::string whole = read_test_file(home + "/kavri-v3.db");
         write_test_file(home + "/kavri-v3.db", whole.substr(0, whole.size() / 2));
       },
       "database disk image is malformed"},
      {"a database whose tables are not the library's",
       [](const std::string& home, const std::string&) {
         auto db = sqlite::Connection::open(home + "/kavri-v3.db",
                                            storage::testing::library_options(true));
         ASSERT_TRUE(db.ok());
         ASSERT_TRUE(db->execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
                                 "INSERT INTO notes VALUES (1, 'someone else''s');"
                                 "CREATE VIEW folders AS SELECT id, text AS name FROM notes;"
                                 "PRAGMA journal_mode = DELETE")
                         .ok());
       },
       "Не удалось подготовить таблицы локальной базы: error returned from database: (code: 1) "
       "Cannot add a column to a view"},
      {"a damaged location file",
       [](const std::string& home, const std::string&) {
         make_closed_library(home + "/kavri-v3.db");
         write_test_file(home + "/database-location-v1.json", "{\"version\":1,\"directory\":");
       },
       "Файл настройки расположения базы повреждён."},
      {"a location file of an unknown form",
       [](const std::string& home, const std::string&) {
         make_closed_library(home + "/kavri-v3.db");
         write_test_file(home + "/database-location-v1.json",
                         "{\"version\":2,\"directory\":\"/elsewhere\"}");
       },
       "Файл настройки расположения базы имеет неизвестный формат."},
      {"a location naming a chosen folder whose database is gone",
       [](const std::string& home, const std::string& chosen) {
         make_closed_library(home + "/kavri-v3.db");
         write_test_file(home + "/database-location-v1.json",
                         "{\"version\":1,\"directory\":\"" + chosen + "\"}");
       },
       "Файл пользовательской базы не найден."},
      {"a damaged copy inventory",
       [](const std::string& home, const std::string&) {
         make_closed_library(home + "/kavri-v3.db");
         write_test_file(home + "/database-copy-inventory-v1.json", "{\"version\":1,\"paths\":[");
       },
       nullptr},
      {"a data folder that is a file",
       [](const std::string& home, const std::string&) {
         fs::remove_all(home);
         write_test_file(home, "not a folder");
       },
       "Не удалось открыть стандартную папку данных: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp_.file("data"));
    fs::remove_all(chosen_);
    fs::create_directories(home_);
    fs::create_directories(chosen_);
    c.damage(home_, chosen_);
    const auto before = every_file();
    set_schema_ready(false);
    auto loaded = load_persisted_state(fake_.services, false);
    if (c.error == nullptr) {
      ASSERT_TRUE(loaded.ok()) << loaded.error().message;
      EXPECT_NE(loaded->find("Feed kept"), std::string::npos);
    } else {
      ASSERT_FALSE(loaded.ok());
      EXPECT_NE(loaded.error().message.find(c.error), std::string::npos) << loaded.error().message;
    }
    const auto after = every_file();
    for (const auto& [path, bytes] : before) {
      ASSERT_TRUE(after.count(path) != 0) << "gone: " << path;
      EXPECT_TRUE(same_content(after.at(path), bytes)) << "changed: " << path;
    }
  }
}

}  // namespace
}  // namespace kavri::store
