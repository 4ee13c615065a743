/*
 * Checks how the active database folder is found from the location file, described for the answer,
 * and changed by writing or deleting that file. The files are real and lie in a temporary folder,
 * while the roots, the drive classification and injected failures come from a fake. Without a
 * location file the default folder is used and created if needed; with one, the named folder has
 * to pass the file's checks and then the folder rules. Most tests write a location file, resolve
 * it, and compare one string that holds the folder or the error.
 */
#include "database_storage/database_location.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/path_text.h"
#include "database_storage/tests/fake_placement.h"

namespace kavri::storage {
namespace {

using kavri::testing::read_test_file;
using kavri::testing::TempFolder;
using kavri::testing::write_test_file;
namespace fs = std::filesystem;

constexpr const char* kDamaged = "Файл настройки расположения базы повреждён.";
constexpr const char* kUnknown = "Файл настройки расположения базы имеет неизвестный формат.";
constexpr const char* kUnavailable =
    "Выбранная ранее папка локальной базы недоступна. Подключите диск или верните папку на место.";

class DatabaseLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root is only named here, not created, so that a test can see the resolution make
    // the default folder itself.
    fake_.roots.roaming = temp_.file("data");
    fs::create_directories(temp_.file("chosen"));
  }

  // The canonical call throws when the folder does not exist, so this may be used only after a
  // resolution or write_location has created it.
  std::string default_folder() { return fs::canonical(temp_.file("data/ru.kavri.app")).string(); }
  std::string location_file() { return temp_.file("data/ru.kavri.app/database-location-v1.json"); }
  void write_location(const std::string& content) {
    fs::create_directories(temp_.file("data/ru.kavri.app"));
    write_test_file(location_file(), content);
  }
  // The directory is inserted without JSON escaping, so it must hold no quote or backslash.
  std::string config_for(const std::string& directory) {
    return "{\"version\": 1, \"directory\": \"" + directory + "\"}";
  }
  // The prefix keeps a resolved folder apart from an error text, so one table can hold both
  // expected outcomes.
  std::string resolve_error() {
    auto resolved = resolve_database_location(fake_.services);
    return resolved.ok() ? "ok: " + resolved->directory : resolved.error().message;
  }

  TempFolder temp_;
  testing::FakePlacement fake_;
};

TEST_F(DatabaseLocationTest, UsesTheDefaultFolderWithoutALocationFile) {
  auto resolved = resolve_database_location(fake_.services);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  EXPECT_TRUE(fs::is_directory(temp_.file("data/ru.kavri.app")));
  EXPECT_TRUE(resolved->is_default);
  EXPECT_EQ(resolved->directory, default_folder());
  EXPECT_EQ(resolved->database_path, default_folder() + "/kavri-v3.db");

  DatabaseLocationInfo info = describe_database_location(fake_.services, resolved.value());
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(info.size_bytes, 0u);
  // Left-over companions count in the size even without the database file.
  write_test_file(default_folder() + "/kavri-v3.db-wal", "12345");
  write_test_file(default_folder() + "/kavri-v3.db-shm", "123");
  info = describe_database_location(fake_.services, resolved.value());
  EXPECT_FALSE(info.exists);
  // The 5 bytes of the -wal file and the 3 bytes of the -shm file; the absent database adds
  // nothing.
  EXPECT_EQ(info.size_bytes, 8u);
  EXPECT_EQ(location_info_to_json(info),
            "{\"path\":\"" + default_folder() + "/kavri-v3.db\",\"directory\":\"" +
                default_folder() + "\",\"defaultDirectory\":\"" + default_folder() +
                "\",\"isDefault\":true,\"exists\":false,\"sizeBytes\":8}");
}

TEST_F(DatabaseLocationTest, RefusesLocationFilesByTheirLimitsAndForm) {
  const std::string chosen = fs::canonical(temp_.file("chosen")).string();
  const std::string valid = config_for(chosen);
  // The first two rows pad a valid file to 32768 bytes, which is accepted, and to 32769, which is
  // not. Version 2 fits the eight-bit field and is an unknown format, while 256 and -1 do not fit
  // and count as damage. A directory of white space alone, the wide space U+3000 included, is an
  // unknown format. A space before a real path is not trimmed: the path no longer starts with a
  // slash and is unavailable.
  const struct {
    std::string content;
    std::string expected;
  } cases[] = {
      {valid + std::string(32768 - valid.size(), ' '), "ok: " + chosen},
      {valid + std::string(32769 - valid.size(), ' '), kDamaged},
      {"[1, \"" + chosen + "\"]", "ok: " + chosen},
      {"{\"version\": 2, \"directory\": \"" + chosen + "\"}", kUnknown},
      {"{\"version\": 256, \"directory\": \"" + chosen + "\"}", kDamaged},
      {"{\"version\": -1, \"directory\": \"" + chosen + "\"}", kDamaged},
      {config_for("   "), kUnknown},
      {config_for("\u3000"), kUnknown},
      {config_for(" " + chosen), kUnavailable},
      {config_for("relative/chosen"), kUnavailable},
      {config_for(temp_.file("deleted")), kUnavailable},
      {valid + " {}", kDamaged},
      {"\xEF\xBB\xBF" + valid, kDamaged},
      {"{\"version\": 1, \"version\": 1, \"directory\": \"" + chosen + "\"}", kDamaged},
      {"{\"directory\": \"" + chosen + "\"}", kDamaged},
      {"not json", kDamaged},
  };
  for (const auto& c : cases) {
    // The padded rows are over 32000 characters long, so the trace shows just their beginning.
    SCOPED_TRACE(c.content.substr(0, 80));
    write_location(c.content);
    EXPECT_EQ(resolve_error(), c.expected);
  }
  // The path exists but names a file, and the answer is the same as for a folder that is gone.
  write_test_file(temp_.file("chosen/file"), "x");
  write_location(config_for(temp_.file("chosen/file")));
  EXPECT_EQ(resolve_error(), kUnavailable);
}

TEST_F(DatabaseLocationTest, AppliesTheFolderRulesOnlyToFoldersOtherThanTheDefault) {
  // Every folder the fake has no own entry for now counts as being on a removable drive, which the
  // folder rules refuse.
  fake_.drives.fallback = FolderDrive{DriveKind::kRemovable, false};
  write_location(config_for(temp_.file("chosen")));
  EXPECT_EQ(resolve_error(),
            "Съёмные и сетевые диски не подходят для постоянно открытой базы SQLite.");
  // The default folder named through a link resolves to the default, unchecked.
  fs::create_directory_symlink(temp_.file("data/ru.kavri.app"), temp_.file("link"));
  write_location(config_for(temp_.file("link") + "/"));
  auto resolved = resolve_database_location(fake_.services);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  // The drive is still reported as removable, so a success shows that the comparison with the
  // default folder comes before the drive check. The trailing slash and the link do not disturb
  // that comparison.
  EXPECT_TRUE(resolved->is_default);
  EXPECT_EQ(resolved->directory, default_folder());
}

TEST_F(DatabaseLocationTest, ReportsFileSystemFailuresWithTheirCause) {
  write_location(config_for(temp_.file("chosen")));
  const struct {
    const char* operation;
    std::string path;
    std::string expected;
  } cases[] = {
      {"status", location_file(),
       "Не удалось проверить настройку расположения базы: Permission denied (os error 13)"},
      {"read_file", location_file(),
       "Не удалось прочитать расположение базы: Permission denied (os error 13)"},
      {"make_directories", temp_.file("data/ru.kavri.app"),
       "Не удалось открыть стандартную папку данных: Permission denied (os error 13)"},
      {"canonicalize", temp_.file("data/ru.kavri.app"),
       "Не удалось проверить стандартную папку данных: Permission denied (os error 13)"},
      {"canonicalize", temp_.file("chosen"),
       "Не удалось открыть папку локальной базы: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    fake_.files.fail_when = [&](const std::string& operation, const std::string& path) {
      // The path is compared too, because the same operation runs on different folders: a refused
      // canonicalize gives one sentence for the default folder and another for the chosen one.
      return operation == c.operation && path == c.path ? EACCES : 0;
    };
    EXPECT_EQ(resolve_error(), c.expected);
  }
  // An empty root leaves no place for the default folder, so the resolution fails even though no
  // file operation is refused any more.
  fake_.roots.roaming.clear();
  fake_.files.fail_when = nullptr;
  EXPECT_EQ(resolve_error(), "no roaming folder");
}

TEST_F(DatabaseLocationTest, WritesTheLocationFileInItsPrettyForm) {
  // The name mixes Cyrillic letters, a space and quotes: the file must keep the letters as plain
  // UTF-8 and escape just the quotes.
  const std::string chosen = temp_.file("chosen/Папка \"x\"");
  fs::create_directories(chosen);
  ASSERT_TRUE(write_database_location(fake_.services, chosen, false).ok());
  EXPECT_EQ(read_test_file(location_file()), "{\n  \"version\": 1,\n  \"directory\": \"" +
                                                 temp_.file("chosen") + "/Папка \\\"x\\\"\"\n}");
  // The temporary file has been renamed over the target, so nothing may be left under its name.
  EXPECT_FALSE(fs::exists(location_file() + ".tmp"));
  auto resolved = resolve_database_location(fake_.services);
  ASSERT_TRUE(resolved.ok()) << resolved.error().message;
  EXPECT_FALSE(resolved->is_default);

  // The byte 0xFF cannot occur in UTF-8, so this path has no form as JSON text and is refused.
  EXPECT_EQ(write_database_location(fake_.services, "/tmp/\xff", false).error().message,
            "Путь к базе содержит неподдерживаемые символы.");
  // The default is stored as the absence of the file, so switching back to it deletes the file and
  // the directory argument can be empty.
  ASSERT_TRUE(write_database_location(fake_.services, "", true).ok());
  EXPECT_FALSE(fs::exists(location_file()));
  // Deleting a file that is not there is no failure.
  EXPECT_TRUE(write_database_location(fake_.services, "", true).ok());
}

TEST_F(DatabaseLocationTest, KeepsThePreviousFileWhenAWriteFails) {
  ASSERT_TRUE(write_database_location(fake_.services, temp_.file("chosen"), false).ok());
  // The stored file names one folder and the failing writes another, so a file replaced in spite
  // of the error would show up in the comparison.
  const std::string before = read_test_file(location_file());
  fs::create_directories(temp_.file("other"));
  const struct {
    const char* operation;
    const char* expected;
  } cases[] = {
      {"create_file",
       "Не удалось подготовить настройку базы: No space left on device (os error 28)"},
      {"write_all",
       "Не удалось надёжно записать настройку базы: No space left on device (os error 28)"},
      {"sync", "Не удалось надёжно записать настройку базы: No space left on device (os error 28)"},
      {"rename",
       "Не удалось применить новое расположение базы: No space left on device (os error 28)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    fake_.files.fail_when = [&](const std::string& operation, const std::string&) {
      return operation == std::string(c.operation) ? ENOSPC : 0;
    };
    Status status = write_database_location(fake_.services, temp_.file("other"), false);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, c.expected);
    EXPECT_EQ(read_test_file(location_file()), before);
  }
  // Going back to the default writes nothing and only removes the file, so it has its own point of
  // failure and its own sentence.
  fake_.files.fail_when = [](const std::string& operation, const std::string&) {
    return operation == std::string("remove_file") ? EBUSY : 0;
  };
  EXPECT_EQ(write_database_location(fake_.services, "", true).error().message,
            "Не удалось включить стандартную папку базы: Device or resource busy (os error 16)");
}

}  // namespace
}  // namespace kavri::storage
