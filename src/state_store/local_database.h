// The one connection of a library command: opened after the command holds the database lock,
// at the resolved location, recorded in the copy inventory first, and let go when the command
// ends. There is no pool and no connection outlives its command, so a database moved or reset
// between two commands is found at its new place by the next one.
#pragma once

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"

namespace kavri::store {

// Resolves the location, refuses a missing file in a user-chosen folder, records the database in
// the inventory and opens it with the library's settings (foreign keys, 10 s busy time-out,
// write-ahead log, synchronous NORMAL). Called only by a holder of the database lock.
Result<sqlite::Connection> open_local_database(const storage::PlacementServices& services);

}  // namespace kavri::store
