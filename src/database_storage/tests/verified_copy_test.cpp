/*
 * Exercises the copying of a library database and the checks that decide whether a copy is
 * accepted. The first tests run the whole copy on small libraries: with changes still in the log,
 * into a folder with a non-UTF-8 name, from a source that fails its checks and onto a file that
 * already exists. The fixture tests then make a copy directly with SQLite, damage it or change the
 * expected counts, and call only the verification. Error texts are compared because each one tells
 * which stage refused.
 */
#include "database_storage/verified_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "sqlite/schema.h"
#include "sqlite/statement.h"

namespace kavri::storage {
namespace {

using kavri::testing::TempFolder;

// Creates the file when it is missing, unlike the code under test, which opens existing files
// only. Here that suits both building a source and reading a finished copy.
sqlite::Connection open_library(const std::string& path) {
  sqlite::OpenOptions options;
  options.create = true;
  options.foreign_keys = true;
  options.wal_journal = true;
  auto opened = sqlite::Connection::open(path, options);
  EXPECT_TRUE(opened.ok()) << opened.error().message;
  return std::move(opened).value();
}

// A small library: one folder, one feed, ROWS articles with bodies, two settings.
void fill(sqlite::Connection& db, int rows) {
  // The flag takes no connection, so a value set for an earlier database would still stand. It is
  // cleared before the schema is set up in this new file.
  store::set_schema_ready(false);
  ASSERT_TRUE(store::init_schema(db).ok());
  // Parents go in before children, because foreign keys are on: the feed names folder f, and the
  // articles below name feed x.
  ASSERT_TRUE(db.execute("INSERT INTO settings VALUES ('locale', 'ru'), ('theme', 'dark');"
                         "INSERT INTO folders (id, name, created_at) VALUES ('f', 'F', 't');"
                         "INSERT INTO feeds (id, name, url, site_url, folder_id, last_updated) "
                         "VALUES ('x', 'X', 'u', 's', 'f', 't');")
                  .ok());
  // The printf calls pad each article with a 500-character excerpt and a 2000-character body. 200
  // rows thus hold at least 500,000 bytes of text, enough to spread over many pages for the damage
  // tests.
  auto insert = sqlite::Statement::prepare(
      db,
      "INSERT INTO articles (id, feed_id, title, url, published_at, excerpt) "
      "VALUES (?1, 'x', 't', 'u', 'p', printf('%.500c', 'e'))");
  auto body = sqlite::Statement::prepare(
      db, "INSERT INTO article_bodies (article_id, content) VALUES (?1, printf('%.2000c', 'b'))");
  for (int i = 0; i < rows; ++i) {
    std::string id = "x:" + std::to_string(i);
    ASSERT_TRUE(insert->bind_text(1, id).ok());
    ASSERT_TRUE(insert->run().ok());
    ASSERT_TRUE(body->bind_text(1, id).ok());
    ASSERT_TRUE(body->run().ok());
  }
}

// Turns a status into text, so that a failed comparison prints the actual error and not just
// false.
std::string message(const Status& status) { return status.ok() ? "ok" : status.error().message; }

TEST(VerifiedCopy, CopiesEveryRowIncludingThoseStillInTheLog) {
  TempFolder temp;
  sqlite::Connection writer = open_library(temp.file("kavri-v3.db"));
  fill(writer, 40);
  // The writer stays open, so its changes are still in the write-ahead log.
  ASSERT_GT(std::filesystem::file_size(temp.file("kavri-v3.db-wal")), 0u);
  ASSERT_EQ(message(copy_database_verified(temp.file("kavri-v3.db"), temp.file("copy.db"))), "ok");
  sqlite::Connection copy = open_library(temp.file("copy.db"));
  // The counts come in the order settings, folders, feeds, articles, bodies: 2 settings, 1 folder,
  // 1 feed and 40 of each of the last two. Fewer would mean that rows in the log were missed.
  EXPECT_EQ(verify_tables(copy).value(), (TableCounts{2, 1, 1, 40, 40}));
}

TEST(VerifiedCopy, CopiesIntoAFolderWhoseNameIsNotText) {
  TempFolder temp;
  {
    // The inner scope ends the connection before the copy starts, unlike in the test above, where
    // the writer stays open.
    sqlite::Connection db = open_library(temp.file("kavri-v3.db"));
    fill(db, 3);
  }
  // The single byte 0xFF is a legal Linux file name but not UTF-8. Only a copy that keeps the
  // path's own bytes lands in this folder.
  const std::string folder = temp.file("\xff");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(message(copy_database_verified(temp.file("kavri-v3.db"), folder + "/copy.db")), "ok");
  EXPECT_TRUE(std::filesystem::exists(folder + "/copy.db"));
}

TEST(VerifiedCopy, RefusesASourceItCannotVerify) {
  TempFolder temp;
  {
    sqlite::Connection db = open_library(temp.file("kavri-v3.db"));
    fill(db, 1);
    // The file itself stays healthy, so the integrity check passes and the refusal comes from
    // counting the missing table. That happens before the copy is made, so no copy file may
    // appear.
    ASSERT_TRUE(db.execute("DROP TABLE article_bodies").ok());
  }
  EXPECT_EQ(message(copy_database_verified(temp.file("kavri-v3.db"), temp.file("copy.db"))),
            "Не удалось проверить таблицу article_bodies: error returned from database: (code: 1) "
            "no such table: article_bodies");
  EXPECT_FALSE(std::filesystem::exists(temp.file("copy.db")));
  // Code 14 is SQLite's cannot-open error. It shows that a missing source is not quietly created
  // as an empty database.
  EXPECT_EQ(message(copy_database_verified(temp.file("missing.db"), temp.file("copy.db"))),
            "Не удалось открыть исходную базу: error returned from database: (code: 14) unable to "
            "open database file");
}

TEST(VerifiedCopy, NeverWritesOverAnExistingFile) {
  TempFolder temp;
  {
    sqlite::Connection db = open_library(temp.file("kavri-v3.db"));
    fill(db, 1);
  }
  kavri::testing::write_test_file(temp.file("copy.db"), "keep me");
  std::string text =
      message(copy_database_verified(temp.file("kavri-v3.db"), temp.file("copy.db")));
  // Only the start of the message is compared: it names the stage that failed, and the rest is
  // SQLite's own wording.
  EXPECT_EQ(
      text.rfind("Не удалось создать согласованную копию базы: error returned from database: ", 0),
      0u)
      << text;
  EXPECT_EQ(kavri::testing::read_test_file(temp.file("copy.db")), "keep me");
}

// Builds a sound copy of a 200-article library straight through VACUUM INTO, without the code
// under test, and keeps the source's counts and the copy's size. Each test gets a new folder and
// copy, so it may damage the file freely.
class DamagedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite::Connection db = open_library(temp_.file("kavri-v3.db"));
    fill(db, 200);
    counts_ = verify_tables(db).value();
    auto vacuum = sqlite::Statement::prepare(db, "VACUUM INTO ?1");
    std::string path = temp_.file("copy.db");
    ASSERT_TRUE(vacuum->bind_text(1, path).ok());
    ASSERT_TRUE(vacuum->run().ok());
    size_ = std::filesystem::file_size(path);
  }

  TempFolder temp_;
  TableCounts counts_{};
  std::uintmax_t size_ = 0;
};

TEST_F(DamagedCopyTest, AcceptsAnIntactCopyAndRefusesOneThatLacksRows) {
  EXPECT_EQ(message(verify_database_copy(temp_.file("copy.db"), counts_)), "ok");
  TableCounts more = counts_;
  // Index 3 is the articles table: the source now claims 201 articles while the copy holds 200, so
  // an intact file is refused as incomplete.
  more[3] += 1;
  EXPECT_EQ(message(verify_database_copy(temp_.file("copy.db"), more)),
            "Проверка перенесённой базы обнаружила неполную копию.");
}

TEST_F(DamagedCopyTest, RefusesATruncatedCopy) {
  std::filesystem::resize_file(temp_.file("copy.db"), size_ / 2);
  // SQLite finds the missing pages while it checks: the check itself fails as malformed.
  EXPECT_EQ(message(verify_database_copy(temp_.file("copy.db"), counts_)),
            "Не удалось проверить целостность базы: error returned from database: (code: 11) "
            "database disk image is malformed");
}

TEST_F(DamagedCopyTest, RefusesACopyWithDamagedPages) {
  // Overwrite the middle of the file, where the article pages lie.
  int fd = ::open(temp_.file("copy.db").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // At SQLite's default page size of 4096 bytes, 8192 bytes cover at least one whole page even
  // when the middle of the file falls inside a page.
  std::string garbage(8192, '\x5a');
  ASSERT_EQ(::pwrite(fd, garbage.data(), garbage.size(), static_cast<off_t>(size_ / 2)),
            static_cast<ssize_t>(garbage.size()));
  ::close(fd);
  std::string text = message(verify_database_copy(temp_.file("copy.db"), counts_));
  // Here the check runs and answers with a description of the damage, so the prefix differs from
  // the one for a check that fails to run.
  EXPECT_EQ(text.rfind("SQLite сообщил о повреждении базы: ", 0), 0u) << text;
}

}  // namespace
}  // namespace kavri::storage
