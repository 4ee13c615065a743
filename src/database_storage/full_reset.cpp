#include "database_storage/full_reset.h"

#include <cerrno>

#include "base/os_error.h"
#include "database_storage/copy_inventory.h"
#include "database_storage/database_location.h"
#include "database_storage/path_text.h"

namespace kavri::storage {

std::vector<std::string> list_known_database_files(const std::vector<std::string>& known) {
  std::vector<std::string> files;
  files.reserve(known.size() * kDatabaseFileSetSize);
  for (const std::string& database : known) {
    for (const std::string& file : database_file_set(database)) files.push_back(path_text(file));
  }
  return files;
}

Result<std::vector<std::string>> reset_scope(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(std::vector<std::string> known, read_copy_inventory(services));
  return list_known_database_files(known);
}

Status reset_known_database_files(const PlacementServices& services,
                                  const std::vector<std::string>& known) {
  // The location file goes first, so that no kill from here on leaves it naming a folder whose
  // database is gone: the library opens (from the default folder) at every step. The inventory
  // goes last, so that it still names every copy left behind and a second reset finishes the job.
  // The database in force must be in it before the location stops naming it.
  KAVRI_TRY_ASSIGN(std::string folder, default_database_folder(services));
  if (!same_path_text(parent_of(known.front()), folder)) {
    KAVRI_TRY(record_copy(services, known.front()));
  }
  if (int error = services.files->remove_file(join_path(folder, kLocationFileName));
      error != 0 && error != ENOENT) {
    return make_error("Не удалось завершить сброс локальной базы: " + os_error_text(error));
  }
  std::string failures;
  for (const std::string& database : known) {
    for (const std::string& file : database_file_set(database)) {
      int error = services.files->remove_file(file);
      if (error == 0 || error == ENOENT) continue;
      failures += "\n" + path_text(file) + ": " + os_error_text(error);
    }
  }
  if (!failures.empty()) return make_error("Не удалось удалить известные файлы базы:" + failures);
  if (int error = services.files->remove_file(join_path(folder, kInventoryFileName));
      error != 0 && error != ENOENT) {
    return make_error("Не удалось завершить сброс локальной базы: " + os_error_text(error));
  }
  return {};
}

}  // namespace kavri::storage
