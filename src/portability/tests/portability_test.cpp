/*
 * Checks import, export and automatic backup against real files in a temporary folder, with
 * ScriptedDialogs standing in for the user. A test prepares files, hands the dialog double a path
 * or a cancel, then compares the result, the exact message or its fixed prefix, and what is left
 * on disk. The double's log shows which dialogs were asked and with what arguments. Messages that
 * end in OS error text are compared by prefix, since that tail depends on the system.
 */
#include "portability/portability.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_folder.h"
#include "portability/tests/scripted_dialogs.h"

namespace kavri::portability {
namespace {

namespace fs = std::filesystem;

using testing::ScriptedDialogs;

// Gives its tests a folder of their own and helpers that write and read files byte for byte.
class Portability : public ::testing::Test {
 protected:
  // An empty path means there is no folder to work in; the fatal assertion stops the test before
  // it would build paths from the root.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string file(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is destroyed at the end of the statement, so the content is flushed and
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  kavri::testing::TempFolder temp_;
  // Must stay declared after temp_, since members are initialised in declaration order and this
  // one reads temp_.
  std::string dir_ = temp_.path();
};

// The byte order mark and the CRLF must survive unchanged: import validates the text but does not
// normalise it.
TEST_F(Portability, ImportReadsTheTextKeepingTheBom) {
  const std::string path = file("list.xml", "\xEF\xBB\xBF<opml/>\r\n");
  ScriptedDialogs dialogs(path);
  auto opened = open_import_file(dialogs, "opml");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  ASSERT_TRUE(opened->has_value());
  EXPECT_EQ((*opened)->content, "\xEF\xBB\xBF<opml/>\r\n");
  EXPECT_EQ((*opened)->name, "list.xml");
  EXPECT_EQ(dialogs.asked(), "open:Список подписок OPML|Список подписок OPML|opml");
  // The carriage return and line feed come out as JSON escapes, while the byte order mark stays as
  // raw UTF-8.
  EXPECT_EQ(opened_file_to_json(**opened),
            "{\"path\":\"" + path +
                "\",\"name\":\"list.xml\",\"content\":\"\xEF\xBB\xBF<opml/>\\r\\n\"}");
}

TEST_F(Portability, ImportRefusals) {
  struct Case {
    std::string kind;
    std::string content;
    std::string error;
  };
  // The length 6 keeps the embedded NUL bytes, which a plain literal would cut at. "abc\xC3" ends
  // in a lead byte with no continuation, and the last two kinds show that case and spaces are not
  // forgiven.
  const std::vector<Case> cases = {
      {"backup", std::string("\xFF\xFE{\0}\0", 6),
       "Не удалось прочитать выбранный файл: stream did not contain valid UTF-8"},
      {"backup", "abc\xC3",
       "Не удалось прочитать выбранный файл: stream did not contain valid UTF-8"},
      {"OPML", "x", "Неизвестный тип экспортируемого файла."},
      {" opml", "x", "Неизвестный тип экспортируемого файла."},
  };
  for (const Case& c : cases) {
    ScriptedDialogs dialogs(file("in", c.content));
    auto opened = open_import_file(dialogs, c.kind);
    ASSERT_FALSE(opened.ok()) << c.kind;
    EXPECT_EQ(opened.error().message, c.error);
    if (c.kind != "backup") {
      EXPECT_EQ(dialogs.asked(), "") << "no dialog for an unknown kind";
    }
  }
  // Opening and stat both fail for a missing file, so the message is the one about checking, not
  // reading.
  ScriptedDialogs missing(dir_ + "/none");
  auto opened = open_import_file(missing, "opml");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message.rfind("Не удалось проверить выбранный файл: ", 0), 0u);
}

TEST_F(Portability, ImportLimitIsExactOnASparseFile) {
  const std::string path = dir_ + "/big.kavribackup";
  { std::ofstream(path, std::ios::binary); }
  // truncate gives the file its full length without writing data. The gap reads as zero bytes,
  // which are valid UTF-8, so the size alone decides the outcome.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kImportLimitBytes)), 0);
  ScriptedDialogs dialogs(path);
  auto opened = open_import_file(dialogs, "backup");
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ((*opened)->content.size(), kImportLimitBytes);
  (*opened)->content.clear();
  (*opened)->content.shrink_to_fit();

  // One byte past the limit is refused by the size check, before a buffer is allocated.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kImportLimitBytes + 1)), 0);
  auto refused = open_import_file(dialogs, "backup");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Выбранный файл больше 128 МБ и не может быть открыт.");
}

TEST_F(Portability, EmptyImportAndCancel) {
  ScriptedDialogs dialogs(file("empty.opml", ""));
  auto opened = open_import_file(dialogs, "opml");
  ASSERT_TRUE(opened.ok());
  // An empty file is a present value with empty content, distinct from the missing value a cancel
  // gives below.
  EXPECT_EQ((*opened)->content, "");
  ScriptedDialogs cancel(std::nullopt);
  auto none = open_import_file(cancel, "opml");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  auto saved = save_export_file(cancel, "backup", "x", "content");
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(saved->has_value());
  EXPECT_FALSE(choose_backup_directory(cancel).has_value());
  // The log joins the entries without a separator, so this one comparison covers the order of the
  // three dialogs and their arguments, including the suggested name "x".
  EXPECT_EQ(cancel.asked(),
            "open:Список подписок OPML|Список подписок OPML|opml"
            "save:Резервная копия KAVRI|Резервная копия KAVRI|kavribackup|x"
            "folder:Папка автоматических копий KAVRI");
}

// The rows cover an extension replaced, appended, completed after a bare dot and kept in its own
// letter case. "copy.backup.json" loses just the part after its last dot, and "list.opm" differs
// from the wanted extension in length alone.
TEST(EnsureFileExtension, Table) {
  const std::vector<std::array<std::string, 3>> cases = {
      {"/d/list.xml", "opml", "/d/list.opml"},
      {"/d/list", "opml", "/d/list.opml"},
      {"/d/name.", "opml", "/d/name.opml"},
      {"/d/.opml", "opml", "/d/.opml.opml"},
      {"/d/Список.OPML", "opml", "/d/Список.OPML"},
      {"/d/backup.KavriBackup", "kavribackup", "/d/backup.KavriBackup"},
      {"/d/copy.backup.json", "kavribackup", "/d/copy.backup.kavribackup"},
      {"/d.x/list", "opml", "/d.x/list.opml"},
      {"/d/list.opm", "opml", "/d/list.opml"},
  };
  for (const auto& [path, ext, expected] : cases) {
    EXPECT_EQ(ensure_file_extension(path, ext), expected) << path;
  }
}

TEST_F(Portability, SaveAddsTheExtensionAndReplacesTheFile) {
  // Longer than the new content, so leftovers of the old text would show in the comparison below.
  file("export.opml", "old content that is longer");
  // The dialog answers with .txt, yet the existing export.opml must be the file replaced.
  ScriptedDialogs dialogs(dir_ + "/export.txt");
  auto saved = save_export_file(dialogs, "opml", "export.txt", "new");
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(**saved, dir_ + "/export.opml");
  EXPECT_EQ(read(dir_ + "/export.opml"), "new");

  ScriptedDialogs empty(dir_ + "/empty.opml");
  ASSERT_TRUE(save_export_file(empty, "opml", "", "").ok());
  EXPECT_TRUE(fs::exists(dir_ + "/empty.opml"));
  EXPECT_EQ(fs::file_size(dir_ + "/empty.opml"), 0u);

  // The parent folder does not exist, so the save itself fails after the dialog was answered.
  ScriptedDialogs nowhere(dir_ + "/missing/x.opml");
  auto failed = save_export_file(nowhere, "opml", "", "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message.rfind("Не удалось сохранить файл: ", 0), 0u);
}

// A backup, a list or an automatic backup that cannot be written whole (the disk full, here the
// file-size limit) leaves the earlier file under its name, and nothing else in the folder.
TEST_F(Portability, AFileThatCannotBeWrittenWholeKeepsTheEarlierOne) {
  file("manual.kavribackup", "earlier manual backup");
  file("list.opml", "earlier list");
  file("auto.kavribackup", "earlier automatic backup");
  // 256 KiB against a limit of 8192 bytes makes the write fail after it has begun, not at opening.
  const std::string large(256 * 1024, 'x');
  {
    // Lives in its own block so that it is gone before the files are read back.
    kavri::testing::FileSizeLimit limit(8192);
    ScriptedDialogs manual(dir_ + "/manual.kavribackup");
    auto saved = save_export_file(manual, "backup", "", large);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().message.rfind("Не удалось сохранить файл: ", 0), 0u);
    ScriptedDialogs list(dir_ + "/list.opml");
    EXPECT_FALSE(save_export_file(list, "opml", "", large).ok());
    auto written = write_automatic_backup(dir_, "auto.kavribackup", large);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message.rfind("Не удалось сохранить файл: ", 0), 0u);
    // No earlier file has this name, so the failed write must not leave a new one either; the
    // listing below checks that.
    EXPECT_FALSE(write_automatic_backup(dir_, "new.kavribackup", large).ok());
  }
  EXPECT_EQ(read(dir_ + "/manual.kavribackup"), "earlier manual backup");
  EXPECT_EQ(read(dir_ + "/list.opml"), "earlier list");
  EXPECT_EQ(read(dir_ + "/auto.kavribackup"), "earlier automatic backup");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so the names are sorted first. The exact list also
  // rules out a leftover temporary.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"auto.kavribackup", "list.opml", "manual.kavribackup"}));
}

TEST_F(Portability, AutomaticBackupWritesIntoTheFolder) {
  auto written = write_automatic_backup(dir_, "auto-1.kavribackup", "{}");
  ASSERT_TRUE(written.ok()) << written.error().message;
  EXPECT_EQ(*written, dir_ + "/auto-1.kavribackup");
  EXPECT_EQ(read(*written), "{}");
  // The bare suffix counts as a valid name: the check asks for at least the suffix, not for
  // something before it.
  ASSERT_TRUE(write_automatic_backup(dir_, ".kavribackup", "x").ok());

  auto gone = write_automatic_backup(dir_ + "/gone", "a.kavribackup", "{}");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "Папка автоматических копий недоступна.");
  // Here the folder is a regular file and the name is bad as well; getting the folder message pins
  // the order of the two checks.
  auto not_folder = write_automatic_backup(*written, "../bad", "{}");
  ASSERT_FALSE(not_folder.ok());
  EXPECT_EQ(not_folder.error().message, "Папка автоматических копий недоступна.");
}

TEST_F(Portability, AutomaticBackupRefusesNamesAndWritesNothing) {
  // Covers separators of both styles, a drive colon, dot names, an empty name, a suffix in the
  // wrong case or not at the end, an embedded NUL and invalid UTF-8. Length 14 is "a", the NUL and
  // the 12 characters of the suffix.
  const std::vector<std::string> names = {"sub/x.kavribackup",
                                          "..\\x.kavribackup",
                                          "C:x.kavribackup",
                                          "x.kavribackup/",
                                          "x.kavribackup\\",
                                          ".",
                                          "..",
                                          "",
                                          "x.KAVRIBACKUP",
                                          "x.kavribackup.tmp",
                                          std::string("a\0.kavribackup", 14),
                                          "\xFF.kavribackup"};
  for (const std::string& name : names) {
    auto written = write_automatic_backup(dir_, name, "{}");
    ASSERT_FALSE(written.ok()) << name;
    EXPECT_EQ(written.error().message, "Некорректное имя резервной копии.") << name;
  }
  // Names are refused before the replacement starts, so not even a temporary appears.
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A link at the target makes the backup fail with a save error; the file it points to must keep
// its content.
TEST_F(Portability, AutomaticBackupDoesNotFollowALinkAtTheTarget) {
  const std::string victim = file("victim", "keep");
  fs::create_symlink(victim, dir_ + "/auto.kavribackup");
  auto written = write_automatic_backup(dir_, "auto.kavribackup", "overwritten");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message.rfind("Не удалось сохранить файл: ", 0), 0u);
  EXPECT_EQ(read(victim), "keep");
}

}  // namespace
}  // namespace kavri::portability
