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

// The settings, folders and feeds of a load, and the bodies it keeps until their articles come.
Result<PersistedState> load_library_head(sqlite::Connection& connection, BodyMap* newest_bodies) {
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

  PersistedState state;
  KAVRI_TRY(each_row(connection, kLoadFolders, FolderRowReader::bind,
                     [&](const FolderRowReader& reader, const sqlite::Statement& row) -> Status {
                       KAVRI_TRY(reader.read(row, state.folders.emplace_back()));
                       return {};
                     }));
  KAVRI_TRY(each_row(connection, kLoadFeeds, FeedRowReader::bind,
                     [&](const FeedRowReader& reader, const sqlite::Statement& row) -> Status {
                       KAVRI_TRY(reader.read(row, state.feeds.emplace_back()));
                       return {};
                     }));
  if (newest_bodies != nullptr) {
    KAVRI_TRY(each_row(connection, kLoadNewestBodies, BodyRowReader::bind,
                       [&](const BodyRowReader& reader, const sqlite::Statement& row) -> Status {
                         ArticleBodyChange body;
                         KAVRI_TRY(reader.read(row, body));
                         std::string id = body.article_id;
                         newest_bodies->insert_or_assign(std::move(id), std::move(body));
                         return {};
                       }));
  }
  state.theme = decode_theme(settings);
  state.backup = decode_backup_settings(settings);
  state.ui = decode_ui_preferences(settings);
  return state;
}

// A load reads every row once in the order of the publication index, which is no order of the
// file: through SQLite's small page cache nearly every row is a read() of its own page, some
// 100,000 system calls for a load of 100,000 articles and 430,000 with every body, and they were
// most of what a load cost. Mapped, the file is read in place. Only the load's own connection maps
// it, and the mapping goes with that connection when the load returns; the pages are the page
// cache's, the same a read() fills. A file larger than SQLite maps has the rest read as before.
Status read_database_in_place(sqlite::Connection& db) {
  return db.execute("PRAGMA mmap_size = 2147418112");
}

}  // namespace

Result<LoadedLibrary> load_state_texts(sqlite::Connection& connection, bool include_all_bodies) {
  BodyMap bodies;
  KAVRI_TRY_ASSIGN(PersistedState head,
                   load_library_head(connection, include_all_bodies ? nullptr : &bodies));
  KAVRI_TRY_ASSIGN(std::int64_t articles, single_integer(connection, kCountArticles));
  KAVRI_TRY_ASSIGN(std::int64_t pages, single_integer(connection, kPageCount));
  KAVRI_TRY_ASSIGN(std::int64_t page_size, single_integer(connection, kPageSize));
  // The texts take no more room than the database holds them in; each article's keys and quotes
  // come on top. Room that is reserved but never written costs no memory.
  const auto room = static_cast<std::size_t>(std::max<std::int64_t>(pages * page_size, 0) +
                                             std::max<std::int64_t>(articles, 0) * 512);
  LoadedLibrary library(std::move(head), room);
  ArticleRowTexts texts;
  KAVRI_TRY(
      each_row(connection, include_all_bodies ? kLoadArticlesWithBodies : kLoadArticles,
               include_all_bodies ? ArticleRowReader::bind_with_bodies : ArticleRowReader::bind,
               [&](const ArticleRowReader& reader, const sqlite::Statement& row) -> Status {
                 KAVRI_TRY(reader.read_texts(row, bodies, texts));
                 library.add_article(texts);
                 return {};
               }));
  return library;
}

Result<PersistedState> load_state_rows_each_article(sqlite::Connection& connection,
                                                    const EachLoadedArticle& each_article) {
  KAVRI_TRY_ASSIGN(PersistedState state, load_library_head(connection, nullptr));
  // One record for every row: its texts keep their room, so a row costs no allocation.
  Article article;
  KAVRI_TRY(each_row(connection, kLoadArticlesWithBodies, ArticleRowReader::bind_with_bodies,
                     [&](const ArticleRowReader& reader, const sqlite::Statement& row) -> Status {
                       KAVRI_TRY(reader.read_but_copy(row, article));
                       KAVRI_TRY_ASSIGN(std::string_view copy, reader.reader_copy(row));
                       each_article(article, copy);
                       return {};
                     }));
  return state;
}

Result<LoadedLibrary> load_library_texts(const storage::PlacementServices& services,
                                         bool include_all_bodies) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<LoadedLibrary> {
    KAVRI_TRY(prepare_library_tables(db));
    KAVRI_TRY(read_database_in_place(db));
    return load_state_texts(db, include_all_bodies);
  });
}

Result<PersistedState> load_library_each_article(const storage::PlacementServices& services,
                                                 const EachLoadedArticle& each_article) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<PersistedState> {
    KAVRI_TRY(prepare_library_tables(db));
    KAVRI_TRY(read_database_in_place(db));
    return load_state_rows_each_article(db, each_article);
  });
}

Status prepare_library_tables(sqlite::Connection& db) {
  KAVRI_TRY_ASSIGN(sqlite::Transaction transaction, sqlite::Transaction::begin(db));
  // A file whose tables are not the library's (another program's database, a view where a
  // table belongs) is told as such; the transaction leaves it as it was.
  if (Status prepared = init_schema(db); !prepared) {
    return make_error("Не удалось подготовить таблицы локальной базы: " + prepared.error().message);
  }
  KAVRI_TRY(transaction.commit());
  set_schema_ready(true);
  return {};
}

Result<std::string> load_persisted_state(const storage::PlacementServices& services,
                                         bool include_all_bodies,
                                         const BeforeLoadWriting& before_writing) {
  Result<LoadedLibrary> library = load_library_texts(services, include_all_bodies);
  if (!library) return std::move(library).error();
  // The lock is free again: writing a large library's text keeps no other command waiting.
  if (before_writing) before_writing(*library);
  return library->write_answer();
}

}  // namespace kavri::store
