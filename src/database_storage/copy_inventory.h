// The list of every database file KAVRI has used or produced (database-copy-inventory-v1.json in
// the default folder), so that the full reset can find every copy. The list only grows; the
// active database is always its first entry.
//
// Two situations would make the library impossible to open, because every opening reads the
// list: an entry whose folder has gone (a copy on an unplugged drive) and a list longer than the
// 128 entries a reader accepts. An entry whose folder cannot be found is therefore kept as it was
// written instead of failing the read, and no write ever produces more than 128 entries: adding
// past the limit is refused (relocation checks this before it copies anything).
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "database_storage/placement_services.h"

namespace kavri::storage {

inline constexpr std::size_t kInventoryEntryLimit = 128;

// The default folder joined with database-copy-inventory-v1.json.
Result<std::string> copy_inventory_path(const PlacementServices& services);

// The validated form of one database file path: its folder's canonical path joined with its
// file name, which must be kavri-v3.db or a displaced copy's name.
Result<std::string> inventory_entry_database_path(const PlacementServices& services,
                                                  const std::string& entry);

// The known database list: the active database first, then the file's entries in stored order,
// none twice.
Result<std::vector<std::string>> read_copy_inventory(const PlacementServices& services);

// Adds PATHS to the known list and rewrites the file (also when nothing new was added).
Status write_copy_inventory(const PlacementServices& services,
                            const std::vector<std::string>& paths);

// How many entries the list would hold after adding PATHS; for checks made before a move.
Result<std::size_t> inventory_size_after(const PlacementServices& services,
                                         const std::vector<std::string>& paths);

}  // namespace kavri::storage
