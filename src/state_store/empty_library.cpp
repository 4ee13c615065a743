/*
 * Empties the four library tables inside one transaction on the connection it is handed, then
 * optimises and compacts the database once that transaction has ended.
 */
#include "state_store/empty_library.h"

#include "sqlite/transaction.h"
#include "state_store/library_session.h"

namespace kavri::store {

Result<std::string> reset_persisted_state(const storage::PlacementServices& services) {
  return with_library_connection(services, [](sqlite::Connection& db) -> Result<std::string> {
    {
      // An early return on a failed DELETE destroys the open transaction, which rolls back the
      // deletes before it.
      KAVRI_TRY_ASSIGN(sqlite::Transaction transaction, sqlite::Transaction::begin(db));
      for (const char* statement : {"DELETE FROM articles", "DELETE FROM feeds",
                                    "DELETE FROM folders", "DELETE FROM settings"}) {
        KAVRI_TRY(db.execute(statement));
      }
      KAVRI_TRY(transaction.commit());
    }
    // After the commit the library is empty, even when compacting fails.
    KAVRI_TRY(db.execute("PRAGMA optimize"));
    // SQLite refuses VACUUM inside a transaction, so it must follow the commit.
    KAVRI_TRY(db.execute("VACUUM"));
    return std::string("null");
  });
}

}  // namespace kavri::store
