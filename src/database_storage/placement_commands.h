// The commands of the database placement, over decoded arguments. Each but
// choose_database_directory holds the database lock for its whole work (without a database
// connection of its own) and answers the compact JSON text of its answer or the one error text.
//
// The module is our own code over POSIX file calls, the SQLite layer of src/sqlite and the
// record framework of src/json: the side files' exact forms and messages, the undo of a move and
// the drive classification (mount table and sysfs) have no packaged counterpart.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/folder_dialog.h"
#include "database_storage/placement_services.h"

namespace kavri::storage {

// DatabaseLocationInfo of the active location.
Result<std::string> get_database_location(const PlacementServices& services);

// The chosen folder's path text exactly as the picker gives it, or null; takes no lock.
Result<std::string> choose_database_directory(FolderDialog& dialog);

// DatabaseRelocationResult of a move into DIRECTORY (taken exactly as received).
Result<std::string> relocate_database(const PlacementServices& services,
                                      const std::string& directory);

// DatabaseRelocationResult of the move back into the default folder.
Result<std::string> restore_default_database_location(const PlacementServices& services);

// ResetScope: every known database file that a reset deletes.
Result<std::string> get_reset_scope(const PlacementServices& services);

// Deletes every known database file and the side files; answers null.
Result<std::string> reset_all_known_database_data(const PlacementServices& services);

}  // namespace kavri::storage
