// The commands that write the library or read one article's body, over decoded arguments. Each
// holds the database lock for its whole work on a connection of its own and answers the compact
// JSON text of its answer or the one error text; a database failure is the driver's own text and
// leaves the library as it was (one transaction per write).
//
// The store runs on SQLite (the system library) through our own thin layer (src/sqlite)
// and writes its answers with src/json.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"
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

// The stored body of ARTICLE_ID as an ArticleBodyChange, or null.
Result<std::string> load_article_body(const storage::PlacementServices& services,
                                      const std::string& article_id);

// The three checks of a change set, in their order.
Status check_change_set(const PersistedChanges& changes);

}  // namespace kavri::store
