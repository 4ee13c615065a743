/*
 * Runs the placement commands and turns their results into JSON text. Commands that read or change
 * the placement take the database lock first and hold it until they return, since the functions
 * they call expect the caller to have it. An error from a step ends the command and is passed on
 * in place of JSON.
 */
#include "database_storage/placement_commands.h"

#include "database_storage/copy_inventory.h"
#include "database_storage/database_location.h"
#include "database_storage/database_move.h"
#include "database_storage/full_reset.h"
#include "database_storage/path_text.h"
#include "database_storage/placement_records.h"
#include "json/writer.h"
#include "sqlite/database_lock.h"
#include "sqlite/schema.h"

namespace kavri::storage {

Result<std::string> get_database_location(const PlacementServices& services) {
  DatabaseLock::Guard guard = acquire_database_lock();
  KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation location, resolve_database_location(services));
  return location_info_to_json(describe_database_location(services, location));
}

// Takes no lock, so a dialog left open does not hold up the database. It only reports the choice;
// a cancelled dialog answers JSON null, and moving the library is left to relocate_database.
Result<std::string> choose_database_directory(FolderDialog& dialog) {
  std::optional<std::string> chosen = dialog.choose_folder("Папка локальной базы KAVRI");
  if (!chosen) return std::string("null");
  std::string answer;
  json::append_string(answer, path_text(*chosen));
  return answer;
}

Result<std::string> relocate_database(const PlacementServices& services,
                                      const std::string& directory) {
  DatabaseLock::Guard guard = acquire_database_lock();
  KAVRI_TRY_ASSIGN(DatabaseRelocationResult moved,
                   move_database_to_folder(services, directory, false));
  return relocation_result_to_json(moved);
}

Result<std::string> restore_default_database_location(const PlacementServices& services) {
  DatabaseLock::Guard guard = acquire_database_lock();
  // Looked up under the same lock as the move; the flag true marks the target as the default
  // folder being restored.
  KAVRI_TRY_ASSIGN(std::string folder, default_database_folder(services));
  KAVRI_TRY_ASSIGN(DatabaseRelocationResult moved, move_database_to_folder(services, folder, true));
  return relocation_result_to_json(moved);
}

Result<std::string> get_reset_scope(const PlacementServices& services) {
  DatabaseLock::Guard guard = acquire_database_lock();
  KAVRI_TRY_ASSIGN(std::vector<std::string> files, reset_scope(services));
  return reset_scope_to_json(files);
}

Result<std::string> reset_all_known_database_data(const PlacementServices& services) {
  DatabaseLock::Guard guard = acquire_database_lock();
  // Read under the lock that also covers the deletion, so the list cannot go stale in between. If
  // this fails, nothing has been deleted and the schema flag stays as it was.
  KAVRI_TRY_ASSIGN(std::vector<std::string> known, read_copy_inventory(services));
  // The outcome is kept rather than returned at once, because a reset that failed halfway may
  // already have deleted the database, and the flag must be cleared then too.
  Status reset = reset_known_database_files(services, known);
  // Whatever remains, the next load gives the database it opens its schema.
  store::set_schema_ready(false);
  if (!reset) return std::move(reset).error();
  return std::string("null");
}

}  // namespace kavri::storage
