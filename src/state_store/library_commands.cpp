#include "state_store/library_commands.h"

#include "sqlite/transaction.h"
#include "state_store/library_rows.h"
#include "state_store/library_session.h"
#include "state_store/library_write.h"
#include "state_store/snapshot_checks.h"

namespace kavri::store {
namespace {

constexpr const char* kLoadBody =
    "SELECT article_id, content, reader_html, reader_title, reader_byline, reader_site_name, "
    "reader_fetched_at FROM article_bodies WHERE article_id = ?1 LIMIT 1";

// Runs WRITE inside one transaction: committed when it succeeds, rolled back otherwise.
// Every upsert inside a transaction keeps the pages it touches in a statement journal, so that
// the statement alone could be undone; an article touches its row and its nine indexes. Kept in
// a file, that journal spills early and then takes every page of every later statement: some
// 400,000 writes and most of a gigabyte of throw-away file for a refresh of 20,000 items. In
// memory it is emptied after each statement and never leaves the process. Nothing of the
// database or of its durability changes: the journal only ever undoes a statement of the open
// transaction. The setting holds for this connection, which is the command's own.
template <typename Write>
Result<std::string> in_transaction(sqlite::Connection& db, Write write) {
  KAVRI_TRY(db.execute("PRAGMA temp_store = MEMORY"));
  KAVRI_TRY_ASSIGN(sqlite::Transaction transaction, sqlite::Transaction::begin(db));
  KAVRI_TRY(write());
  KAVRI_TRY(transaction.commit());
  return std::string("null");
}

}  // namespace

Status check_change_set(const PersistedChanges& changes) {
  if (changes.theme.has_value() && *changes.theme != "dark" && *changes.theme != "light") {
    return make_error("unsupported theme: " + *changes.theme);
  }
  if (changes.ui.locale != "ru" && changes.ui.locale != "en") {
    return make_error("unsupported locale: " + changes.ui.locale);
  }
  const std::int64_t interval = changes.ui.refresh_interval_minutes;
  if (interval != 15 && interval != 30 && interval != 60 && interval != 120) {
    return make_error("unsupported refresh interval: " + std::to_string(interval));
  }
  return {};
}

Result<std::string> save_persisted_state(const storage::PlacementServices& services,
                                         const PersistedState& state) {
  KAVRI_TRY(validate_state_snapshot(state));
  return save_checked_state(services, state);
}

Result<std::string> save_checked_state(const storage::PlacementServices& services,
                                       const PersistedState& state) {
  return with_library_connection(services, [&](sqlite::Connection& db) {
    const MapTexts maps = map_texts(state.ui);
    return in_transaction(db, [&] { return write_full_state(db, state, maps); });
  });
}

Result<std::string> apply_persisted_changes(const storage::PlacementServices& services,
                                            const PersistedChanges& changes) {
  KAVRI_TRY_ASSIGN(std::unique_ptr<CommittedWrite> committed,
                   commit_persisted_changes(services, changes));
  committed->close();
  return std::string("null");
}

void CommittedWrite::close() {
  if (connection_.handle() != nullptr) {
    // The whole log at once (the commit copied none of it); when no other connection reads the
    // database, closing then finds nothing left to copy and removes the log.
    sqlite3_wal_checkpoint_v2(connection_.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                              nullptr);
    (void)connection_.close();
  }
  guard_.reset();
}

Result<std::unique_ptr<CommittedWrite>> commit_persisted_changes(
    const storage::PlacementServices& services, const PersistedChanges& changes) {
  DatabaseLock::Guard guard = acquire_database_lock();
  KAVRI_TRY_ASSIGN(sqlite::Connection db, open_local_database(services));
  KAVRI_TRY(check_change_set(changes));
  const MapTexts maps = map_texts(changes.ui);
  // The commit copies nothing into the database file: that is left to close(), after the answer.
  KAVRI_TRY(db.execute("PRAGMA wal_autocheckpoint = 0"));
  KAVRI_TRY(in_transaction(db, [&] { return apply_state_changes(db, changes, maps); }));
  return std::make_unique<CommittedWrite>(std::move(guard), std::move(db));
}

Result<std::string> load_article_body(const storage::PlacementServices& services,
                                      const std::string& article_id) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<std::string> {
    KAVRI_TRY_ASSIGN(sqlite::Statement select, sqlite::Statement::prepare(db, kLoadBody));
    KAVRI_TRY(select.bind_text(1, article_id));
    KAVRI_TRY_ASSIGN(bool found, select.step());
    std::string out;
    if (!found) {
      article_body_change_to_json(std::optional<ArticleBodyChange>(), out);
      return out;
    }
    KAVRI_TRY_ASSIGN(BodyRowReader reader, BodyRowReader::bind(select));
    ArticleBodyChange body;
    KAVRI_TRY(reader.read(select, body));
    article_body_change_to_json(body, out);
    return out;
  });
}

}  // namespace kavri::store
