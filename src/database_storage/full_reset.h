// The full reset: the location file, every database file KAVRI knows of (the copy inventory's
// databases with their "-wal", "-shm" and "-journal" files), then the inventory, so that the next
// opening starts an empty library in the default folder. Only files are deleted, never a folder
// or a foreign file. Killed at any point, the library still opens and the next reset finishes.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "database_storage/placement_services.h"

namespace kavri::storage {

// The files of each known database, in list order, as text.
std::vector<std::string> list_known_database_files(const std::vector<std::string>& known);

// The files a reset would delete; the caller holds the database lock.
Result<std::vector<std::string>> reset_scope(const PlacementServices& services);

// Deletes the location file, the files of the KNOWN databases (the one in force first) and, when
// all went, the inventory. The caller holds
// the database lock and clears the schema flag afterwards whatever the outcome.
Status reset_known_database_files(const PlacementServices& services,
                                  const std::vector<std::string>& known);

}  // namespace kavri::storage
