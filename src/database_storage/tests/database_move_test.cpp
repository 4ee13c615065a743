#include "database_storage/database_move.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_folder.h"
#include "database_storage/database_location.h"
#include "database_storage/full_reset.h"
#include "database_storage/path_text.h"
#include "database_storage/placement_commands.h"
#include "database_storage/tests/kill_points.h"
#include "database_storage/tests/library_fixture.h"
#include "database_storage/tests/placement_fixture.h"

namespace kavri::storage {
namespace {

using kavri::testing::read_test_file;
using kavri::testing::write_test_file;
namespace fs = std::filesystem;
using testing::names_in;

class DatabaseMoveTest : public testing::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    testing::make_library(home_ + "/kavri-v3.db", "home");
    original_ = testing::dump_library(home_ + "/kavri-v3.db");
    ASSERT_EQ(original_.back(), "ok");
  }

  std::string active_database() {
    auto location = resolve_database_location(fake_.services);
    return location.ok() ? location->database_path : "unresolved: " + location.error().message;
  }
  std::string info_json(const std::string& directory, bool is_default) {
    const std::string path = directory + "/kavri-v3.db";
    return "{\"path\":\"" + path + "\",\"directory\":\"" + directory +
           "\",\"defaultDirectory\":\"" + home_ +
           "\",\"isDefault\":" + (is_default ? "true" : "false") +
           ",\"exists\":true,\"sizeBytes\":" + std::to_string(sizes(path)) + "}";
  }
  std::uint64_t sizes(const std::string& path) {
    std::uint64_t total = 0;
    for (const std::string& file : database_file_set(path)) {
      std::error_code error;
      auto size = fs::file_size(file, error);
      if (!error) total += size;
    }
    return total;
  }

  // The database files on the disk that the reset does not know of: a database of the user's own
  // in a chosen folder is not KAVRI's until a move records it.
  std::set<std::string> unknown_database_files() {
    auto scope = reset_scope(fake_.services);
    std::set<std::string> unknown;
    for (const std::string& file : testing::database_files_in({home_, chosen_})) {
      if (!scope.ok() || std::find(scope->begin(), scope->end(), file) == scope->end()) {
        unknown.insert(file);
      }
    }
    return unknown;
  }

  // Every database file on the disk but FOREIGN (what was there and unknown before the flow) is
  // in the reset's scope, and a reset then removes all it knows and the side files; the disk is
  // given back as it was, for the flow's next round.
  void expect_every_copy_known_and_reset(int kill_at, const std::set<std::string>& foreign) {
    const auto home_files = testing::files_in(home_);
    const auto chosen_files = testing::files_in(chosen_);
    auto scope = reset_scope(fake_.services);
    ASSERT_TRUE(scope.ok()) << "killed at " << kill_at << ": " << scope.error().message;
    for (const std::string& file : testing::database_files_in({home_, chosen_})) {
      if (foreign.count(file) != 0) continue;
      EXPECT_NE(std::find(scope->begin(), scope->end(), file), scope->end())
          << "killed at " << kill_at << ", not known to the reset: " << file;
    }
    const std::set<std::string> known(scope->begin(), scope->end());
    EXPECT_EQ(answer(reset_all_known_database_data(fake_.services)), "null")
        << "killed at " << kill_at;
    for (const std::string& file : testing::database_files_in({home_, chosen_})) {
      EXPECT_TRUE(known.count(file) == 0)
          << "killed at " << kill_at << ", left by the reset: " << file;
    }
    EXPECT_FALSE(fs::exists(home_ + "/database-location-v1.json")) << "killed at " << kill_at;
    testing::put_back(home_, home_files);
    testing::put_back(chosen_, chosen_files);
  }

  std::vector<std::string> original_;
};

TEST_F(DatabaseMoveTest, MovesToAChosenFolderAndBack) {
  fake_.now = 111;
  std::string moved = answer(relocate_database(fake_.services, temp_.file("chosen")));
  EXPECT_EQ(moved, "{\"location\":" + info_json(chosen_, false) + ",\"previousDatabasePath\":\"" +
                       home_ + "/kavri-v3.db\",\"displacedDatabasePath\":null}");
  EXPECT_EQ(active_database(), chosen_ + "/kavri-v3.db");
  EXPECT_EQ(testing::dump_library(chosen_ + "/kavri-v3.db"), original_);
  EXPECT_EQ(names_in(chosen_), (std::set<std::string>{"kavri-v3.db"}));
  EXPECT_EQ(read_test_file(home_ + "/database-location-v1.json"),
            "{\n  \"version\": 1,\n  \"directory\": \"" + chosen_ + "\"\n}");
  EXPECT_EQ(read_test_file(home_ + "/database-copy-inventory-v1.json"),
            "{\n  \"version\": 1,\n  \"paths\": [\n    \"" + home_ + "/kavri-v3.db\",\n    \"" +
                chosen_ + "/kavri-v3.db\"\n  ]\n}");

  // Back home: the copy left in the default folder is set aside, never overwritten.
  fake_.now = 222;
  const std::string set_aside = home_ + "/kavri-v3.before-kavri-move-4242-222.db";
  std::string back = answer(restore_default_database_location(fake_.services));
  EXPECT_EQ(back, "{\"location\":" + info_json(home_, true) + ",\"previousDatabasePath\":\"" +
                      chosen_ + "/kavri-v3.db\",\"displacedDatabasePath\":\"" + set_aside + "\"}");
  EXPECT_EQ(active_database(), home_ + "/kavri-v3.db");
  EXPECT_FALSE(fs::exists(home_ + "/database-location-v1.json"));
  EXPECT_TRUE(fs::exists(set_aside));
  EXPECT_TRUE(fs::exists(chosen_ + "/kavri-v3.db"));
  EXPECT_EQ(testing::dump_library(home_ + "/kavri-v3.db"), original_);
  EXPECT_EQ(read_test_file(home_ + "/database-copy-inventory-v1.json"),
            "{\n  \"version\": 1,\n  \"paths\": [\n    \"" + chosen_ + "/kavri-v3.db\",\n    \"" +
                home_ + "/kavri-v3.db\",\n    \"" + set_aside + "\"\n  ]\n}");
  std::set<std::string> leftovers;
  for (const std::string& name : names_in(home_)) {
    if (name.rfind(".kavri", 0) == 0) leftovers.insert(name);
  }
  EXPECT_TRUE(leftovers.empty());
}

// Back to the default folder through the move of a chosen folder: the default folder is never
// put to the folder rules, and the location file is deleted rather than written.
TEST_F(DatabaseMoveTest, MovesBackByChoosingTheDefaultFolder) {
  ASSERT_EQ(answer(relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
  // The rules would refuse the default folder.
  fake_.drives.answers[home_] = FolderDrive{DriveKind::kNetwork, false};
  fake_.now = 9;
  std::string back = answer(relocate_database(fake_.services, temp_.file("data/ru.kavri.app")));
  EXPECT_EQ(back, "{\"location\":" + info_json(home_, true) + ",\"previousDatabasePath\":\"" +
                      chosen_ + "/kavri-v3.db\",\"displacedDatabasePath\":\"" + home_ +
                      "/kavri-v3.before-kavri-move-4242-9.db\"}");
  EXPECT_FALSE(fs::exists(home_ + "/database-location-v1.json"));
  EXPECT_EQ(testing::dump_library(home_ + "/kavri-v3.db"), original_);
}

TEST_F(DatabaseMoveTest, SetsAsideEveryFileOfADatabaseAlreadyInTheTarget) {
  testing::make_library(chosen_ + "/kavri-v3.db", "chosen");
  write_test_file(chosen_ + "/kavri-v3.db-shm", "stale");
  fake_.now = 5;
  std::string moved = answer(relocate_database(fake_.services, chosen_));
  const std::string set_aside = chosen_ + "/kavri-v3.before-kavri-move-4242-5.db";
  EXPECT_NE(moved.find("\"displacedDatabasePath\":\"" + set_aside + "\""), std::string::npos)
      << moved;
  EXPECT_EQ(read_test_file(set_aside + "-shm"), "stale");
  EXPECT_EQ(testing::dump_library(set_aside)[1], "settings|mark|chosen");
  EXPECT_EQ(testing::dump_library(chosen_ + "/kavri-v3.db"), original_);
  EXPECT_NE(read_test_file(home_ + "/database-copy-inventory-v1.json").find(set_aside),
            std::string::npos);
}

TEST_F(DatabaseMoveTest, RefusesUnusableTargetsBeforeCopying) {
  const struct {
    std::string target;
    std::string expected;
  } cases[] = {
      {"", "error: Выберите существующую локальную папку."},
      {"chosen", "error: Выберите существующую локальную папку."},
      {temp_.file("missing"), "error: Выберите существующую локальную папку."},
      {home_ + "/kavri-v3.db", "error: Выберите существующую локальную папку."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(relocate_database(fake_.services, c.target)), c.expected) << c.target;
  }
  fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
    return operation == "canonicalize" && path == chosen_ ? EIO : 0;
  };
  EXPECT_EQ(answer(relocate_database(fake_.services, chosen_)),
            "error: Не удалось проверить выбранную папку: Input/output error (os error 5)");
  fake_.files.fail_when = nullptr;
  // Restoring accepts nothing but the default folder.
  auto restoring = probe_database_folder(fake_.services, chosen_, home_, true);
  EXPECT_EQ(restoring.ok() ? restoring.value() : restoring.error().message,
            "Стандартная папка данных определена некорректно.");
  fake_.drives.fallback = FolderDrive{DriveKind::kNetwork, false};
  EXPECT_EQ(answer(relocate_database(fake_.services, chosen_)),
            "error: Сетевая папка не подходит для рабочей базы SQLite.");
  // The default folder is never put to the rules, and moving to the folder in force copies
  // nothing.
  EXPECT_EQ(answer(relocate_database(fake_.services, home_)),
            "{\"location\":" + info_json(home_, true) + ",\"previousDatabasePath\":\"" + home_ +
                "/kavri-v3.db\",\"displacedDatabasePath\":null}");
  EXPECT_EQ(names_in(chosen_), std::set<std::string>{});
  fs::remove(home_ + "/kavri-v3.db");
  EXPECT_EQ(answer(relocate_database(fake_.services, chosen_)),
            "error: Текущая локальная база не найдена.");
}

TEST_F(DatabaseMoveTest, ProvesTheTargetWritableWithAProbeItRemoves) {
  fake_.files.fail_when = [](const std::string& operation, const std::string& path) {
    return operation == "write_all" && path.find(".kavri-write-test-") != std::string::npos ? EIO
                                                                                            : 0;
  };
  EXPECT_EQ(answer(relocate_database(fake_.services, chosen_)),
            "error: Не удалось надёжно записать данные в папку: Input/output error (os error 5)");
  EXPECT_EQ(names_in(chosen_), std::set<std::string>{});
}

// Each step of a move that fails undoes what the move did: the old library stays in force with
// its content, the files already in the target come back, and nothing temporary is left.
TEST_F(DatabaseMoveTest, UndoesEveryFailedStep) {
  testing::make_library(chosen_ + "/kavri-v3.db", "chosen");
  write_test_file(chosen_ + "/kavri-v3.db-shm", "stale");
  const std::string chosen_db = read_test_file(chosen_ + "/kavri-v3.db");
  fake_.now = 77;
  const std::string temporary = chosen_ + "/.kavri-v3.db.migrating-4242-77";
  const struct {
    const char* operation;
    std::string path_part;
    std::string expected;
  } steps[] = {
      {"create_file", ".kavri-write-test-",
       "В выбранную папку нельзя записывать данные: Permission denied (os error 13)"},
      {"sync", ".kavri-write-test-",
       "Не удалось надёжно записать данные в папку: Permission denied (os error 13)"},
      {"sync_file", ".migrating-",
       "Не удалось установить проверенную копию базы: Permission denied (os error 13)"},
      {"rename", ".before-kavri-move-4242-77.db-shm",
       "Не удалось сохранить существующую базу в целевой папке: Permission denied (os error 13)"},
      {"install", chosen_ + "/kavri-v3.db",
       "Не удалось установить проверенную копию базы: Permission denied (os error 13)"},
      {"create_file", "database-copy-inventory-v1.json.tmp",
       "Не удалось подготовить инвентарь копий базы: Permission denied (os error 13)"},
      {"rename", "database-location-v1.json",
       "Не удалось применить новое расположение базы: Permission denied (os error 13)"},
      {"copy", "", "Не удалось создать согласованную копию базы: "},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.operation + std::string(" ") + step.path_part);
    bool installed = false;
    fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
      if (std::string(step.operation) == "install") {
        if (operation != "rename" || path != step.path_part || installed) return 0;
        installed = true;
        return EACCES;
      }
      return operation == step.operation && path.find(step.path_part) != std::string::npos ? EACCES
                                                                                           : 0;
    };
    // A file already at the temporary copy's name makes the copy itself fail.
    if (std::string(step.operation) == "copy") write_test_file(temporary, "occupied");
    std::string result = answer(relocate_database(fake_.services, chosen_));
    EXPECT_EQ(result.rfind("error: " + step.expected, 0), 0u) << result;
    fake_.files.fail_when = nullptr;
    EXPECT_EQ(active_database(), home_ + "/kavri-v3.db");
    EXPECT_EQ(testing::dump_library(home_ + "/kavri-v3.db"), original_);
    EXPECT_EQ(names_in(chosen_), (std::set<std::string>{"kavri-v3.db", "kavri-v3.db-shm"}));
    EXPECT_EQ(read_test_file(chosen_ + "/kavri-v3.db"), chosen_db);
    EXPECT_EQ(read_test_file(chosen_ + "/kavri-v3.db-shm"), "stale");
  }
}

// Back home, the switch is the deletion of the location file; when it fails, the copy installed
// at home goes and the copy left there earlier returns to its name.
TEST_F(DatabaseMoveTest, UndoesAFailedSwitchBackHome) {
  ASSERT_EQ(answer(relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
  const std::string left_at_home = read_test_file(home_ + "/kavri-v3.db");
  fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
    return operation == "remove_file" && path == home_ + "/database-location-v1.json" ? EBUSY : 0;
  };
  EXPECT_EQ(answer(restore_default_database_location(fake_.services)),
            "error: Не удалось включить стандартную папку базы: Device or resource busy (os error "
            "16)");
  fake_.files.fail_when = nullptr;
  EXPECT_EQ(active_database(), chosen_ + "/kavri-v3.db");
  EXPECT_EQ(testing::dump_library(chosen_ + "/kavri-v3.db"), original_);
  EXPECT_EQ(read_test_file(home_ + "/kavri-v3.db"), left_at_home);
  for (const std::string& name : names_in(home_)) {
    EXPECT_EQ(name.find("before-kavri-move"), std::string::npos) << name;
    EXPECT_NE(name.rfind(".kavri", 0), 0u) << name;
  }
}

// When the undoing fails too, the first failure is the answer and nothing is lost: the database
// that was in the target stays under its set-aside name.
TEST_F(DatabaseMoveTest, AnswersTheFirstFailureWhenTheUndoingFailsToo) {
  testing::make_library(chosen_ + "/kavri-v3.db", "chosen");
  const std::vector<std::string> chosen_rows = testing::dump_library(chosen_ + "/kavri-v3.db");
  fake_.now = 8;
  fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
    return operation == "rename" && path == chosen_ + "/kavri-v3.db" ? EROFS : 0;
  };
  EXPECT_EQ(answer(relocate_database(fake_.services, chosen_)),
            "error: Не удалось установить проверенную копию базы: Read-only file system (os error "
            "30)");
  fake_.files.fail_when = nullptr;
  EXPECT_EQ(active_database(), home_ + "/kavri-v3.db");
  EXPECT_EQ(testing::dump_library(home_ + "/kavri-v3.db"), original_);
  EXPECT_EQ(names_in(chosen_), std::set<std::string>{"kavri-v3.before-kavri-move-4242-8.db"});
  EXPECT_EQ(testing::dump_library(chosen_ + "/kavri-v3.before-kavri-move-4242-8.db"), chosen_rows);
}

TEST_F(DatabaseMoveTest, RefusesAMoveThatWouldOverfillTheInventoryBeforeCopying) {
  std::string paths;
  for (int i = 0; i < 127; ++i) {
    paths += ",\"" + home_ + "/kavri-v3.before-kavri-move-0-" + std::to_string(i) + ".db\"";
  }
  write_test_file(home_ + "/database-copy-inventory-v1.json",
                  "{\"version\":1,\"paths\":[\"" + home_ + "/kavri-v3.db\"" + paths + "]}");
  std::string result = answer(relocate_database(fake_.services, chosen_));
  EXPECT_EQ(result.rfind("error: Список копий базы заполнен", 0), 0u) << result;
  EXPECT_EQ(names_in(chosen_), std::set<std::string>{});
  EXPECT_EQ(active_database(), home_ + "/kavri-v3.db");
}

// A copy that stops part-way (the target disk full, here the file-size limit) leaves nothing of
// itself in the target: not the temporary copy, nor the rollback journal SQLite kept beside it.
TEST_F(DatabaseMoveTest, ACopyThatStopsPartWayLeavesNoneOfItsFiles) {
  std::string result;
  {
    kavri::testing::FileSizeLimit limit(4096);
    result = answer(relocate_database(fake_.services, chosen_));
  }
  EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
  EXPECT_EQ(names_in(chosen_), std::set<std::string>{});
  EXPECT_EQ(active_database(), home_ + "/kavri-v3.db");
  EXPECT_EQ(testing::dump_library(home_ + "/kavri-v3.db"), original_);
}

// A move killed at any file operation leaves a library that opens: the old one until the
// location file names the new one, and never a temporary copy. Every copy it leaves on the disk,
// the temporary one included, is already known to the full reset, and a reset started then
// leaves no database file behind. Both ways: out to a folder that holds a database, and back
// home, where the copy left there is set aside.
TEST_F(DatabaseMoveTest, SurvivesBeingKilledAtAnyStep) {
  testing::make_library(chosen_ + "/kavri-v3.db", "chosen");
  const std::string home_db = home_ + "/kavri-v3.db";
  const std::string chosen_db = chosen_ + "/kavri-v3.db";
  for (bool back_home : {false, true}) {
    SCOPED_TRACE(back_home ? "back home" : "out");
    if (back_home) {
      ASSERT_EQ(answer(relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
    }
    const std::string old_path = back_home ? chosen_db : home_db;
    const std::string new_path = back_home ? home_db : chosen_db;
    const auto home_files = testing::files_in(home_);
    const auto chosen_files = testing::files_in(chosen_);
    const std::set<std::string> foreign = unknown_database_files();
    bool finished = false;
    int steps = 0;
    for (int kill_at = 1; !finished && kill_at < 400; ++kill_at) {
      fake_.now = 1000 + static_cast<unsigned>(kill_at);
      bool moved = false;
      finished = testing::run_killed_at(
          fake_.files, kill_at,
          [&] {
            return (back_home ? restore_default_database_location(fake_.services)
                              : relocate_database(fake_.services, chosen_))
                .ok();
          },
          &moved);
      if (finished) {
        EXPECT_TRUE(moved);
      }
      const std::string active = active_database();
      ASSERT_TRUE(active == old_path || active == new_path)
          << "killed at " << kill_at << ": " << active;
      EXPECT_EQ(testing::dump_library(active), original_) << "killed at " << kill_at;
      expect_every_copy_known_and_reset(kill_at, foreign);
      ++steps;
      if (finished) break;
      // Start the next round from the first state again.
      testing::put_back(home_, home_files);
      testing::put_back(chosen_, chosen_files);
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(steps, 10);
    std::printf("move %s killed at %d points\n", back_home ? "back home" : "out", steps - 1);
  }
}

}  // namespace
}  // namespace kavri::storage
