// The fixed sequence of a library command: wait for the database lock, open the command's own
// connection, do the work, let the connection go, release the lock. Both are released on every
// path, in that order.
#pragma once

#include <utility>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/database_lock.h"
#include "state_store/local_database.h"

namespace kavri::store {

// Runs WORK(connection) under the lock; WORK answers a Result of any type.
template <typename Work>
auto with_library_connection(const storage::PlacementServices& services, Work&& work)
    -> decltype(work(std::declval<sqlite::Connection&>())) {
  DatabaseLock::Guard guard = acquire_database_lock();
  auto connection = open_local_database(services);
  if (!connection) return std::move(connection).error();
  // The connection is declared after the guard, so it closes before the lock is released.
  return work(connection.value());
}

}  // namespace kavri::store
