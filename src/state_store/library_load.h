// Loading the whole library as the JSON text of a PersistedState. The rows are written into the
// answer as they are read, so a large library is held once, as text, and never as a tree of
// records: folders by position then insertion, feeds in insertion order, articles newest first by
// their publishedAt text, each with its body when that body was loaded. A load of all bodies
// reads each body in its article's row; the default load keeps the 50 newest bodies in a map
// until their articles come.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"

namespace kavri::store {

// Runs the five statements of a load on CONNECTION (no transaction of its own) and answers the
// compact JSON text that persisted_state_to_json writes for the library they read. With
// INCLUDE_ALL_BODIES every body is loaded, else those of the 50 newest articles that have one.
Result<std::string> load_state_json(sqlite::Connection& connection, bool include_all_bodies);

// The command load_persisted_state: the schema step (until the first load of the run has
// committed it), then the load.
Result<std::string> load_persisted_state(const storage::PlacementServices& services,
                                         bool include_all_bodies);

}  // namespace kavri::store
