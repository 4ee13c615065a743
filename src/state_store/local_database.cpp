/*
 * Turns the resolved location into one open connection for the calling command. Each step returns
 * its error at once, so nothing after a failed step runs.
 */
#include "state_store/local_database.h"

#include "database_storage/copy_inventory.h"
#include "database_storage/database_location.h"

namespace kavri::store {

Result<sqlite::Connection> open_local_database(const storage::PlacementServices& services) {
  KAVRI_TRY_ASSIGN(storage::ResolvedDatabaseLocation location,
                   storage::resolve_database_location(services));
  // Only the default location may start without a file; at a chosen one a new empty database would
  // hide the missing library.
  if (!location.is_default && !storage::is_regular_file(*services.files, location.database_path)) {
    return make_error(
        "Файл пользовательской базы не найден. Автоматически создавать пустую базу вместо него "
        "небезопасно.");
  }
  // Recorded after the refusal above, so a missing chosen file never enters the inventory.
  KAVRI_TRY(storage::record_opened_database(services));
  sqlite::OpenOptions options;
  options.create = location.is_default;
  options.foreign_keys = true;
  options.busy_timeout_ms = 10000;
  options.wal_journal = true;
  auto connection = sqlite::Connection::open(location.database_path, options);
  if (!connection) {
    return make_error("Не удалось открыть локальную базу: " + connection.error().message);
  }
  return connection;
}

}  // namespace kavri::store
