#include "state_store/library_load.h"

#include "state_store/library_rows.h"
#include "state_store/library_statements.h"
#include "state_store/library_session.h"
#include "state_store/records_snapshot.h"
#include "state_store/schema.h"
#include "state_store/sqlite_transaction.h"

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

}  // namespace

Result<std::string> load_state_json(sqlite::Connection& connection, bool include_all_bodies) {
  SettingsMap settings;
  {
    KAVRI_TRY_ASSIGN(sqlite::Statement statement, sqlite::Statement::prepare(connection, kLoadSettings));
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
  KAVRI_TRY(each_row(connection, include_all_bodies ? kLoadAllBodies : kLoadNewestBodies,
                     BodyRowReader::bind,
                     [&](const BodyRowReader& reader, const sqlite::Statement& row) -> Status {
                       ArticleBodyChange body;
                       KAVRI_TRY(reader.read(row, body));
                       std::string id = body.article_id;
                       bodies.insert_or_assign(std::move(id), std::move(body));
                       return {};
                     }));
  out += "],\"articles\":[";
  first = true;
  Article article;
  KAVRI_TRY(each_row(connection, kLoadArticles, ArticleRowReader::bind,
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
