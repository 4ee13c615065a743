// Test support for the placement: a small library database written straight through SQLite, and
// a dump of every row of the five tables to compare libraries before and after a move.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sqlite/schema.h"
#include "sqlite/statement.h"

namespace kavri::storage::testing {

inline sqlite::OpenOptions library_options(bool create) {
  sqlite::OpenOptions options;
  options.create = create;
  options.foreign_keys = true;
  options.busy_timeout_ms = 10000;
  options.wal_journal = true;
  return options;
}

// Creates the database at PATH with the schema and a few rows whose texts carry MARK.
inline void make_library(const std::string& path, const std::string& mark) {
  auto opened = sqlite::Connection::open(path, library_options(true));
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  sqlite::Connection& db = opened.value();
  bool ready = store::schema_ready();
  store::set_schema_ready(false);
  ASSERT_TRUE(store::init_schema(db).ok());
  store::set_schema_ready(ready);
  std::string sql =
      "INSERT INTO settings VALUES ('locale', 'ru'), ('mark', '" + mark +
      "');"
      "INSERT INTO folders (id, name, position, created_at) VALUES ('d', 'Папка', 0, 't');"
      "INSERT INTO feeds (id, name, url, site_url, folder_id, last_updated) VALUES "
      "('f', 'Feed " +
      mark +
      "', 'https://e.org/rss', 'https://e.org', 'd', 't');"
      "INSERT INTO articles (id, feed_id, title, url, published_at, excerpt) VALUES "
      "('f:1', 'f', 'One', 'u1', '2024-01-01', 'e'), ('f:2', 'f', 'Two', 'u2', '2024-01-02', 'e');"
      "INSERT INTO article_bodies (article_id, content, reader_html) VALUES "
      "('f:1', 'body one', '<p>copy</p>'), ('f:2', 'body two', '');";
  ASSERT_TRUE(db.execute(sql.c_str()).ok());
}

// Every row of the five tables, one text per row, table by table in key order.
inline std::vector<std::string> dump_library(const std::string& path) {
  std::vector<std::string> rows;
  auto opened = sqlite::Connection::open(path, library_options(false));
  if (!opened.ok()) return {"cannot open: " + opened.error().message};
  for (const char* query :
       {"SELECT 'settings|' || key || '|' || value FROM settings ORDER BY key",
        "SELECT 'folders|' || id || '|' || name || '|' || position FROM folders ORDER BY id",
        "SELECT 'feeds|' || id || '|' || name || '|' || folder_id FROM feeds ORDER BY id",
        "SELECT 'articles|' || id || '|' || title FROM articles ORDER BY id",
        "SELECT 'bodies|' || article_id || '|' || content || '|' || reader_html FROM "
        "article_bodies ORDER BY article_id",
        "PRAGMA quick_check"}) {
    auto statement = sqlite::Statement::prepare(opened.value(), query);
    if (!statement.ok()) return {"cannot read: " + statement.error().message};
    while (true) {
      auto row = statement->step();
      if (!row.ok()) return {"cannot read: " + row.error().message};
      if (!row.value()) break;
      rows.push_back(statement->text(0).value());
    }
  }
  return rows;
}

}  // namespace kavri::storage::testing
