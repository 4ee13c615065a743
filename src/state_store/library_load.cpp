#include "state_store/library_load.h"

#include <algorithm>

#include "sqlite/schema.h"
#include "sqlite/transaction.h"
#include "state_store/library_rows.h"
#include "state_store/library_session.h"
#include "state_store/library_statements.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {
namespace {

using namespace sql;

// Steps through every row of SQL, giving each to ON_ROW.
template <typename Bind, typename OnRow>
Status each_row(sqlite::Connection& connection, const char* sql, Bind bind, OnRow on_row) {
  KAVRI_TRY_ASSIGN(sqlite::Statement statement, sqlite::Statement::prepare(connection, sql));
  KAVRI_TRY_ASSIGN(auto reader, bind(statement));
  while (true) {
    KAVRI_TRY_ASSIGN(bool row, statement.step());
    if (!row) return {};
    KAVRI_TRY(on_row(reader, statement));
  }
}

Result<std::int64_t> single_integer(sqlite::Connection& connection, const char* sql) {
  KAVRI_TRY_ASSIGN(sqlite::Statement statement, sqlite::Statement::prepare(connection, sql));
  KAVRI_TRY(statement.step());
  return statement.integer(0);
}

// Room for the articles' part of the answer, reserved before it is written: regrowing a text of
// hundreds of megabytes copies it and touches fresh memory again at every step. Reserved room
// that the text never reaches costs address space, not memory.
Result<std::size_t> articles_estimate(sqlite::Connection& connection, bool include_all_bodies,
                                      const BodyMap& bodies) {
  KAVRI_TRY_ASSIGN(std::int64_t articles, single_integer(connection, kCountArticles));
  std::size_t estimate = static_cast<std::size_t>(std::max<std::int64_t>(articles, 0)) * 1024;
  if (include_all_bodies) {
    KAVRI_TRY_ASSIGN(std::int64_t pages, single_integer(connection, "PRAGMA page_count"));
    KAVRI_TRY_ASSIGN(std::int64_t page_size, single_integer(connection, "PRAGMA page_size"));
    estimate += static_cast<std::size_t>(std::max<std::int64_t>(pages * page_size, 0));
  }
  for (const auto& [id, body] : bodies) {
    estimate += body.content.size() + body.reader_html.size() + body.reader_title.size() +
                body.reader_byline.size() + body.reader_site_name.size() + 64;
  }
  return estimate;
}

}  // namespace

Result<std::string> load_state_json(sqlite::Connection& connection, bool include_all_bodies) {
  SettingsMap settings;
  {
    KAVRI_TRY_ASSIGN(sqlite::Statement statement,
                     sqlite::Statement::prepare(connection, kLoadSettings));
    KAVRI_TRY_ASSIGN(int key_column, statement.column_index("key"));
    KAVRI_TRY_ASSIGN(int value_column, statement.column_index("value"));
    while (true) {
      KAVRI_TRY_ASSIGN(bool row, statement.step());
      if (!row) break;
      KAVRI_TRY_ASSIGN(std::string key, statement.text(key_column));
      KAVRI_TRY_ASSIGN(std::string value, statement.text(value_column));
      settings.insert_or_assign(std::move(key), std::move(value));
    }
  }

  std::string out = "{\"folders\":[";
  bool first = true;
  auto separate = [&] {
    if (!first) out.push_back(',');
    first = false;
  };
  Folder folder;
  KAVRI_TRY(each_row(connection, kLoadFolders, FolderRowReader::bind,
                     [&](const FolderRowReader& reader, const sqlite::Statement& row) -> Status {
                       KAVRI_TRY(reader.read(row, folder));
                       separate();
                       folder_to_json(folder, out);
                       return {};
                     }));
  out += "],\"feeds\":[";
  first = true;
  Feed feed;
  KAVRI_TRY(each_row(connection, kLoadFeeds, FeedRowReader::bind,
                     [&](const FeedRowReader& reader, const sqlite::Statement& row) -> Status {
                       KAVRI_TRY(reader.read(row, feed));
                       separate();
                       feed_to_json(feed, out);
                       return {};
                     }));
  BodyMap bodies;
  if (!include_all_bodies) {
    KAVRI_TRY(each_row(connection, kLoadNewestBodies, BodyRowReader::bind,
                       [&](const BodyRowReader& reader, const sqlite::Statement& row) -> Status {
                         ArticleBodyChange body;
                         KAVRI_TRY(reader.read(row, body));
                         std::string id = body.article_id;
                         bodies.insert_or_assign(std::move(id), std::move(body));
                         return {};
                       }));
  }
  KAVRI_TRY_ASSIGN(std::size_t room, articles_estimate(connection, include_all_bodies, bodies));
  out.reserve(out.size() + room + 4096);
  out += "],\"articles\":[";
  first = true;
  Article article;
  KAVRI_TRY(
      each_row(connection, include_all_bodies ? kLoadArticlesWithBodies : kLoadArticles,
               include_all_bodies ? ArticleRowReader::bind_with_bodies : ArticleRowReader::bind,
               [&](const ArticleRowReader& reader, const sqlite::Statement& row) -> Status {
                 KAVRI_TRY(reader.read(row, bodies, article));
                 separate();
                 article_to_json(article, out);
                 return {};
               }));
  bodies.clear();
  out += "],\"theme\":";
  if (std::optional<std::string> theme = decode_theme(settings)) {
    json::append_string(out, *theme);
  } else {
    out += "null";
  }
  out += ",\"backup\":";
  backup_settings_to_json(decode_backup_settings(settings), out);
  out += ",\"ui\":";
  ui_preferences_to_json(decode_ui_preferences(settings), out);
  out += "}";
  return out;
}

Result<std::string> load_persisted_state(const storage::PlacementServices& services,
                                         bool include_all_bodies) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<std::string> {
    {
      KAVRI_TRY_ASSIGN(sqlite::Transaction transaction, sqlite::Transaction::begin(db));
      KAVRI_TRY(init_schema(db));
      KAVRI_TRY(transaction.commit());
      set_schema_ready(true);
    }
    return load_state_json(db, include_all_bodies);
  });
}

}  // namespace kavri::store
