/*
 * Runs the schema step on a new database file for each test and reads the outcome back from
 * SQLite's own catalog. The fixture clears the process-wide ready flag before and after each test,
 * because a flag left set would turn init_schema into a no-op for the next one. The helpers return
 * query rows as strings, so that whole tables can be compared at once. The cases run from an empty
 * file through an older schema and a repeated run to rows that the unique index refuses.
 */
#include "sqlite/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/temp_folder.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"

namespace kavri::store {
namespace {

using kavri::testing::TempFolder;

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_schema_ready(false);
    sqlite::OpenOptions options;
    options.create = true;
    options.foreign_keys = true;
    options.wal_journal = true;
    auto opened = sqlite::Connection::open(folder_.file("kavri-v3.db"), options);
    ASSERT_TRUE(opened.ok());
    connection_.emplace(std::move(opened).value());
  }
  void TearDown() override { set_schema_ready(false); }

  sqlite::Connection& db() { return *connection_; }

  // Collects the first column of each row. text() does not convert numbers, so queries join them
  // with ||, whose result is TEXT.
  std::vector<std::string> strings(const std::string& sql) {
    std::vector<std::string> out;
    auto statement = sqlite::Statement::prepare(db(), sql);
    EXPECT_TRUE(statement.ok()) << statement.error().message;
    while (statement->step().value()) out.push_back(statement->text(0).value());
    return out;
  }

  // Describes a column as name, type, NOT NULL flag and default, such as "position INTEGER 1 0". A
  // missing default becomes '-', because joining NULL would make the whole row NULL; notnull is
  // quoted as it is an SQL keyword.
  std::vector<std::string> columns(const std::string& table) {
    return strings(
        "SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || "
        "coalesce(dflt_value, '-') FROM pragma_table_info('" +
        table + "')");
  }

  // Declared before the connection, so it is destroyed after it and the file is closed before its
  // folder goes.
  TempFolder folder_;
  std::optional<sqlite::Connection> connection_;
};

TEST_F(SchemaTest, CreatesTheFiveTablesWithTheirDefinitionsAndIndexes) {
  ASSERT_TRUE(init_schema(db()).ok());
  EXPECT_EQ(
      strings("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
      (std::vector<std::string>{"article_bodies", "articles", "feeds", "folders", "settings"}));
  // SQLite stores the definition without IF NOT EXISTS but keeps the rest to the letter, line
  // breaks and indents included.
  EXPECT_EQ(strings("SELECT sql FROM sqlite_master WHERE name = 'settings'"),
            (std::vector<std::string>{"CREATE TABLE settings (\n"
                                      "             key TEXT PRIMARY KEY NOT NULL,\n"
                                      "             value TEXT NOT NULL\n"
                                      "           )"}));
  EXPECT_EQ(columns("folders"),
            (std::vector<std::string>{"id TEXT 1 -", "name TEXT 1 -", "position INTEGER 1 0",
                                      "created_at TEXT 1 -"}));
  EXPECT_EQ(columns("feeds").size(), 16u);
  EXPECT_EQ(columns("articles").size(), 11u);
  EXPECT_EQ(columns("article_bodies").size(), 7u);
  // The name filter leaves out the indexes SQLite makes itself for the primary keys. In this new
  // database rowid follows the order of creation, which is that of the index list.
  EXPECT_EQ(
      strings("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' "
              "ORDER BY rowid"),
      (std::vector<std::string>{"idx_folders_name", "idx_feeds_folder_id", "idx_articles_feed_id",
                                "idx_articles_published_at", "idx_articles_read",
                                "idx_articles_read_published", "idx_articles_feed_published",
                                "idx_articles_favorite_at", "idx_articles_read_later_at"}));
  // Foreign keys of the tables: a folder's deletion empties folder_id, a feed's takes articles.
  EXPECT_EQ(strings("SELECT \"table\" || ' ' || on_delete FROM pragma_foreign_key_list('feeds')"),
            (std::vector<std::string>{"folders SET NULL"}));
  EXPECT_EQ(strings("SELECT \"table\" || ' ' || on_delete FROM "
                    "pragma_foreign_key_list('article_bodies')"),
            (std::vector<std::string>{"articles CASCADE"}));
}

TEST_F(SchemaTest, MigratesAnOlderSchemaWithoutTouchingItsRows) {
  // These tables lack the later columns, and "Icon" is spelled with a capital to test the
  // comparison of names. settings and article_bodies are absent and must be created.
  ASSERT_TRUE(
      db().execute("CREATE TABLE folders (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
                   "CREATE TABLE feeds (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL,"
                   " url TEXT NOT NULL, site_url TEXT NOT NULL, status TEXT NOT NULL"
                   " DEFAULT 'ok', last_updated TEXT NOT NULL, \"Icon\" TEXT);"
                   "CREATE TABLE articles (id TEXT PRIMARY KEY NOT NULL, feed_id TEXT NOT "
                   "NULL, title TEXT NOT NULL, url TEXT NOT NULL, published_at TEXT NOT "
                   "NULL, excerpt TEXT NOT NULL);"
                   "INSERT INTO folders VALUES ('f1', 'News');"
                   "INSERT INTO feeds VALUES ('x', 'X', 'u', 's', 'ok', 't', 'globe');"
                   "INSERT INTO articles VALUES ('a1', 'x', 'T', 'u', 'p', 'e');")
          .ok());
  {
    // init_schema opens no transaction of its own, so the test supplies one and commits it.
    auto transaction = sqlite::Transaction::begin(db());
    ASSERT_TRUE(init_schema(db()).ok());
    ASSERT_TRUE(transaction->commit().ok());
  }
  // The old row takes position 0 and an empty created_at, hence nothing after the last bar.
  EXPECT_EQ(
      strings("SELECT id || '|' || name || '|' || position || '|' || created_at FROM folders"),
      (std::vector<std::string>{"f1|News|0|"}));
  // A column that differs only in ASCII case counts as present and keeps its value.
  EXPECT_EQ(strings("SELECT Icon || '|' || color || '|' || history_page || '|' || subscribed || "
                    "'|' || coalesce(folder_id, 'NULL') FROM feeds"),
            (std::vector<std::string>{"globe|#075bd8|1|1|NULL"}));
  // image_url and content come out empty, which gives the two leading bars; the nullable dates
  // need coalesce to show up at all.
  EXPECT_EQ(strings("SELECT image_url || '|' || content || '|' || is_read || '|' || "
                    "coalesce(favorite_at, 'NULL') || '|' || coalesce(read_later_at, 'NULL') "
                    "FROM articles"),
            (std::vector<std::string>{"||0|NULL|NULL"}));
  // Seven old columns and nine added ones make 16: the feed list has ten, but icon is already
  // present as Icon.
  EXPECT_EQ(columns("feeds").size(), 16u);
  // A column added later carries only its definition: no foreign key for folder_id here.
  EXPECT_TRUE(strings("SELECT \"table\" FROM pragma_foreign_key_list('feeds')").empty());
}

TEST_F(SchemaTest, RunsAgainWithoutChangingAnUpToDateDatabase) {
  ASSERT_TRUE(init_schema(db()).ok());
  auto before =
      strings("SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name");
  // The flag is still false, since init_schema never sets it, so this call really runs the
  // statements again.
  ASSERT_TRUE(init_schema(db()).ok());
  EXPECT_EQ(strings("SELECT type || name || coalesce(sql, '') FROM sqlite_master ORDER BY name"),
            before);
}

TEST_F(SchemaTest, DoesNothingOnceTheSchemaIsReady) {
  set_schema_ready(true);
  ASSERT_TRUE(init_schema(db()).ok());
  // An empty catalog shows that init_schema returned before its first CREATE TABLE.
  EXPECT_TRUE(strings("SELECT name FROM sqlite_master").empty());
}

TEST_F(SchemaTest, FailsOnFolderNamesThatDifferOnlyInAsciiCase) {
  ASSERT_TRUE(
      db().execute("CREATE TABLE folders (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
                   "INSERT INTO folders VALUES ('1', 'News'), ('2', 'NEWS');")
          .ok());
  // The tables and columns succeed and only the unique index at the end fails. No transaction
  // surrounds the call, so the added columns remain, and the INSERT below can leave them to their
  // defaults.
  Status status = init_schema(db());
  ASSERT_FALSE(status.ok());
  // 2067 is SQLite's extended code for a UNIQUE violation; the primary code would be 19.
  EXPECT_EQ(status.error().message,
            "error returned from database: (code: 2067) UNIQUE constraint failed: folders.name");
  // Cyrillic letters are compared exactly by NOCASE, so these two may stand side by side.
  ASSERT_TRUE(
      db().execute("DELETE FROM folders; INSERT INTO folders (id, name) VALUES ('1', 'Новости'), "
                   "('2', 'НОВОСТИ');")
          .ok());
  // The failed attempt left no index behind, so this run builds it over the new rows.
  EXPECT_TRUE(init_schema(db()).ok());
}

TEST_F(SchemaTest, UpsertsOneSetting) {
  ASSERT_TRUE(init_schema(db()).ok());
  ASSERT_TRUE(upsert_setting(db(), "locale", "ru").ok());
  // The second write meets the existing key and takes the update branch, leaving one row with the
  // new value.
  ASSERT_TRUE(upsert_setting(db(), "locale", "en").ok());
  EXPECT_EQ(strings("SELECT key || '=' || value FROM settings"),
            (std::vector<std::string>{"locale=en"}));
}

}  // namespace
}  // namespace kavri::store
