/*
 * Brings the library's tables up to date on an open connection and writes single rows of settings.
 * init_schema first creates missing tables, then has ensure_columns compare four of them with
 * their column lists and add the gaps, and creates the indexes last. That order matters because an
 * index may name a column that an older table gains only in the middle step. A failing step ends
 * the work at once and its error goes to the caller, whose transaction decides whether the earlier
 * steps remain. The ready flag is shared by the whole process; init_schema only reads it.
 */
#include "sqlite/schema.h"

#include <atomic>
#include <set>
#include <string>

#include "base/ascii.h"
#include "sqlite/statement.h"

namespace kavri::store {
namespace {

// Starts false, so the schema step does its full work in a new process. init_schema does not set
// it on success, because the caller's transaction may still roll the new tables back.
std::atomic<bool> ready_flag{false};

// SQLite keeps these texts as the tables' definitions, so their layout is fixed.
constexpr const char* kTableStatements[] = {
    "CREATE TABLE IF NOT EXISTS settings (\n"
    "             key TEXT PRIMARY KEY NOT NULL,\n"
    "             value TEXT NOT NULL\n"
    "           )",
    "CREATE TABLE IF NOT EXISTS folders (\n"
    "             id TEXT PRIMARY KEY NOT NULL,\n"
    "             name TEXT NOT NULL,\n"
    "             position INTEGER NOT NULL DEFAULT 0,\n"
    "             created_at TEXT NOT NULL\n"
    "           )",
    "CREATE TABLE IF NOT EXISTS feeds (\n"
    "             id TEXT PRIMARY KEY NOT NULL,\n"
    "             name TEXT NOT NULL,\n"
    "             url TEXT NOT NULL,\n"
    "             site_url TEXT NOT NULL,\n"
    "             folder_id TEXT,\n"
    "             status TEXT NOT NULL DEFAULT 'ok',\n"
    "             last_updated TEXT NOT NULL,\n"
    "             icon TEXT NOT NULL DEFAULT 'news',\n"
    "             color TEXT NOT NULL DEFAULT '#075bd8',\n"
    "             favicon_url TEXT NOT NULL DEFAULT '',\n"
    "             use_favicon INTEGER NOT NULL DEFAULT 0,\n"
    "             history_page INTEGER NOT NULL DEFAULT 1,\n"
    "             history_exhausted INTEGER NOT NULL DEFAULT 0,\n"
    "             subscribed INTEGER NOT NULL DEFAULT 1,\n"
    "             etag TEXT NOT NULL DEFAULT '',\n"
    "             last_modified TEXT NOT NULL DEFAULT '',\n"
    "             FOREIGN KEY (folder_id) REFERENCES folders(id) ON DELETE SET NULL\n"
    "           )",
    "CREATE TABLE IF NOT EXISTS articles (\n"
    "             id TEXT PRIMARY KEY NOT NULL,\n"
    "             feed_id TEXT NOT NULL,\n"
    "             title TEXT NOT NULL,\n"
    "             url TEXT NOT NULL,\n"
    "             published_at TEXT NOT NULL,\n"
    "             excerpt TEXT NOT NULL,\n"
    "             image_url TEXT NOT NULL DEFAULT '',\n"
    "             content TEXT NOT NULL DEFAULT '',\n"
    "             is_read INTEGER NOT NULL DEFAULT 0,\n"
    "             favorite_at TEXT,\n"
    "             read_later_at TEXT,\n"
    "             FOREIGN KEY (feed_id) REFERENCES feeds(id) ON DELETE CASCADE\n"
    "           )",
    "CREATE TABLE IF NOT EXISTS article_bodies (\n"
    "             article_id TEXT PRIMARY KEY NOT NULL,\n"
    "             content TEXT NOT NULL DEFAULT '',\n"
    "             reader_html TEXT NOT NULL DEFAULT '',\n"
    "             reader_title TEXT NOT NULL DEFAULT '',\n"
    "             reader_byline TEXT NOT NULL DEFAULT '',\n"
    "             reader_site_name TEXT NOT NULL DEFAULT '',\n"
    "             reader_fetched_at TEXT NOT NULL DEFAULT '',\n"
    "             FOREIGN KEY (article_id) REFERENCES articles(id) ON DELETE CASCADE\n"
    "           )",
};

// A column named only in such a list reaches old and new databases alike, since ensure_columns
// also runs on tables just created. A column named only in the CREATE text never reaches an
// existing table, because IF NOT EXISTS skips it.
const ColumnDefinitions kFolderColumns = {
    {"position", "INTEGER NOT NULL DEFAULT 0"},
    // SQLite refuses to add a NOT NULL column without a default.
    {"created_at", "TEXT NOT NULL DEFAULT ''"},
};

// folder_id is added without a REFERENCES clause, so in a migrated table deleting a folder does
// not empty it. The other definitions repeat the defaults of the CREATE text, so old rows read
// like new ones.
const ColumnDefinitions kFeedColumns = {
    {"folder_id", "TEXT"},
    {"icon", "TEXT NOT NULL DEFAULT 'news'"},
    {"color", "TEXT NOT NULL DEFAULT '#075bd8'"},
    {"favicon_url", "TEXT NOT NULL DEFAULT ''"},
    {"use_favicon", "INTEGER NOT NULL DEFAULT 0"},
    {"history_page", "INTEGER NOT NULL DEFAULT 1"},
    {"history_exhausted", "INTEGER NOT NULL DEFAULT 0"},
    {"subscribed", "INTEGER NOT NULL DEFAULT 1"},
    {"etag", "TEXT NOT NULL DEFAULT ''"},
    {"last_modified", "TEXT NOT NULL DEFAULT ''"},
};

// The two nullable columns are NULL in rows that existed before, and is_read is 0 there.
const ColumnDefinitions kArticleColumns = {
    {"image_url", "TEXT NOT NULL DEFAULT ''"},
    {"content", "TEXT NOT NULL DEFAULT ''"},
    {"is_read", "INTEGER NOT NULL DEFAULT 0"},
    {"favorite_at", "TEXT"},
    {"read_later_at", "TEXT"},
};

// article_id is left out: SQLite cannot add a PRIMARY KEY column to an existing table.
const ColumnDefinitions kBodyColumns = {
    {"content", "TEXT NOT NULL DEFAULT ''"},
    {"reader_html", "TEXT NOT NULL DEFAULT ''"},
    {"reader_title", "TEXT NOT NULL DEFAULT ''"},
    {"reader_byline", "TEXT NOT NULL DEFAULT ''"},
    {"reader_site_name", "TEXT NOT NULL DEFAULT ''"},
    {"reader_fetched_at", "TEXT NOT NULL DEFAULT ''"},
};

// IF NOT EXISTS compares names only, so a changed definition under an old name leaves the old
// index in place. The unique index can fail on existing rows: NOCASE treats 'News' and 'NEWS' as
// equal.
constexpr const char* kIndexStatements[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_folders_name ON folders(name COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS idx_feeds_folder_id ON feeds(folder_id)",
    "CREATE INDEX IF NOT EXISTS idx_articles_feed_id ON articles(feed_id)",
    "CREATE INDEX IF NOT EXISTS idx_articles_published_at ON articles(published_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_articles_read ON articles(is_read)",
    "CREATE INDEX IF NOT EXISTS idx_articles_read_published ON articles(is_read, published_at "
    "DESC)",
    "CREATE INDEX IF NOT EXISTS idx_articles_feed_published ON articles(feed_id, published_at "
    "DESC)",
    "CREATE INDEX IF NOT EXISTS idx_articles_favorite_at ON articles(favorite_at DESC)",
    "CREATE INDEX IF NOT EXISTS idx_articles_read_later_at ON articles(read_later_at DESC)",
};

}  // namespace

bool schema_ready() { return ready_flag.load(); }
void set_schema_ready(bool ready) { ready_flag.store(ready); }

Status ensure_columns(sqlite::Connection& connection, std::string_view table,
                      const ColumnDefinitions& columns) {
  std::set<std::string> present;
  {
    std::string query = "PRAGMA table_info(\"";
    query += table;
    query += "\")";
    KAVRI_TRY_ASSIGN(auto statement, sqlite::Statement::prepare(connection, query));
    KAVRI_TRY_ASSIGN(int name_column, statement.column_index("name"));
    while (true) {
      KAVRI_TRY_ASSIGN(bool row, statement.step());
      if (!row) break;
      auto name = statement.text(name_column);
      if (name.ok()) present.insert(ascii_lower(name.value()));
    }
  }
  for (const auto& [column, definition] : columns) {
    std::string lower = ascii_lower(column);
    // SQLite ignores ASCII case in column names, so adding icon beside an existing Icon would fail
    // as a duplicate. Both are compared here as "icon".
    if (present.count(lower) != 0) continue;
    // For the first folder column this builds: ALTER TABLE "folders" ADD COLUMN "position" INTEGER
    // NOT NULL DEFAULT 0.
    std::string alter = "ALTER TABLE \"";
    alter += table;
    alter += "\" ADD COLUMN \"";
    alter += column;
    alter += "\" ";
    alter += definition;
    KAVRI_TRY(connection.execute(alter.c_str()));
    // Remembered so that a name listed twice is added once.
    present.insert(std::move(lower));
  }
  return {};
}

Status init_schema(sqlite::Connection& connection) {
  if (schema_ready()) return {};
  for (const char* statement : kTableStatements) KAVRI_TRY(connection.execute(statement));
  // settings has no column list, so an existing settings table is left as it is.
  KAVRI_TRY(ensure_columns(connection, "folders", kFolderColumns));
  KAVRI_TRY(ensure_columns(connection, "feeds", kFeedColumns));
  KAVRI_TRY(ensure_columns(connection, "articles", kArticleColumns));
  KAVRI_TRY(ensure_columns(connection, "article_bodies", kBodyColumns));
  for (const char* statement : kIndexStatements) KAVRI_TRY(connection.execute(statement));
  return {};
}

Status upsert_setting(sqlite::Connection& connection, std::string_view key,
                      std::string_view value) {
  // The primary key on key turns a second write into an update of the same row; excluded.value is
  // the value the INSERT brought.
  KAVRI_TRY_ASSIGN(auto statement,
                   sqlite::Statement::prepare(
                       connection,
                       "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO "
                       "UPDATE SET value = excluded.value"));
  // Both texts are bound without a copy. They belong to the caller and outlive run(), which
  // finishes before this method returns.
  KAVRI_TRY(statement.bind_text(1, key));
  KAVRI_TRY(statement.bind_text(2, value));
  return statement.run();
}

}  // namespace kavri::store
