// The commands that write the library or read one article's body, over decoded arguments. Each
// holds the database lock for its whole work on a connection of its own and answers the compact
// JSON text of its answer or the one error text; a database failure is the driver's own text and
// leaves the library as it was (one transaction per write).
//
// The store runs on SQLite (the system library) through our own thin layer (src/sqlite)
// and writes its answers with src/json.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"
#include "sqlite/database_lock.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

// Checks STATE as a whole before the lock is taken, then makes the stored library equal to it.
Result<std::string> save_persisted_state(const storage::PlacementServices& services,
                                         const PersistedState& state);

// The part of save_persisted_state after the checks: STATE has passed validate_state_snapshot.
Result<std::string> save_checked_state(const storage::PlacementServices& services,
                                       const PersistedState& state);

// Applies CHANGES after three checks (theme, locale, refresh interval) made once the connection
// is open.
Result<std::string> apply_persisted_changes(const storage::PlacementServices& services,
                                            const PersistedChanges& changes);

// A change set that is committed while its connection and the database lock are still held.
// What remains is letting go of the connection, which copies the write-ahead log into the
// database file and waits for the disk twice, often longer than the statements took; a caller
// that answers first keeps the page from waiting for it, and nothing of the write depends on it:
// the commit is what a crash keeps. close() lets go of the connection, then of the lock; being
// destroyed does the same.
class CommittedWrite {
 public:
  CommittedWrite(DatabaseLock::Guard guard, sqlite::Connection connection)
      : guard_(std::in_place, std::move(guard)), connection_(std::move(connection)) {}
  CommittedWrite(const CommittedWrite&) = delete;
  CommittedWrite& operator=(const CommittedWrite&) = delete;
  ~CommittedWrite() { close(); }

  // Copies the log into the database file and closes the connection; a failure of either leaves
  // the log beside the file, where the next connection finds it, so it is not reported.
  void close();

 private:
  // Declared first, so that the lock is released after the connection has closed.
  std::optional<DatabaseLock::Guard> guard_;
  sqlite::Connection connection_;
};

// apply_persisted_changes up to its commit; the answer of a committed write is always null.
Result<std::unique_ptr<CommittedWrite>> commit_persisted_changes(
    const storage::PlacementServices& services, const PersistedChanges& changes);

// The stored body of ARTICLE_ID as an ArticleBodyChange, or null.
Result<std::string> load_article_body(const storage::PlacementServices& services,
                                      const std::string& article_id);

// The three checks of a change set, in their order.
Status check_change_set(const PersistedChanges& changes);

}  // namespace kavri::store
