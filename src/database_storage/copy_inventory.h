// The list of every database file KAVRI has used or produced (database-copy-inventory-v1.json in
// the default folder), so that the full reset can find every copy. A copy is recorded before it
// is written, so that no kill leaves one the reset cannot find. The list only grows, but for a
// move's temporary copy, forgotten once it has become the database; the active database is
// always its first entry.
//
// The list must never make the library impossible to open, whatever it holds. An entry whose
// folder cannot be found (a copy on an unplugged drive) is kept as it was written instead of
// failing the read. No write produces more than the 128 entries a reader accepts: the stored
// entries stay, and a path that does not fit a full list is left out of it (said on standard
// error); only a move that would add a new copy to a full list is refused, before it copies
// anything. Opening records the database without being stopped by what the file holds: a file
// that no reader accepts is left as it is, for the reset and the moves to report.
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

// Adds PATHS to the known list and rewrites the file (also when nothing new was added), leaving
// out what does not fit a full list.
Status write_copy_inventory(const PlacementServices& services,
                            const std::vector<std::string>& paths);

// Records the active database as its opening does: as write_copy_inventory with no other path,
// except that a file holding what no reader accepts (damaged, of an unknown format, naming an
// unsupported path) is left untouched, with a note, and is no failure. A file that cannot be
// reached or written still fails. A list that already starts with the active database is not
// written again.
Status record_opened_database(const PlacementServices& services);

// Writes PATH into the list unless the file already names it; a list that cannot be read fails.
Status record_copy(const PlacementServices& services, const std::string& path);

// Rewrites the list without PATH (a move's temporary copy once it has taken the database's name).
Status forget_copy(const PlacementServices& services, const std::string& path);

// How many entries the list would hold after adding PATHS; for checks made before a move.
Result<std::size_t> inventory_size_after(const PlacementServices& services,
                                         const std::vector<std::string>& paths);

}  // namespace kavri::storage
