/*
 * Checks a folder against the rules one after another and answers with the first refusal. The
 * order decides which message the user sees: an undetermined drive is refused only after the rules
 * that can be checked without it. The folder must already be canonical, because it is compared
 * with resolved paths.
 */
#include "database_storage/folder_rules.h"

#include "database_storage/path_text.h"

namespace kavri::storage {

Status check_database_folder_rules(const std::string& folder, const FolderRoots& roots,
                                   const DriveClassifier& drives, FileOps& files) {
  std::optional<FolderDrive> drive = drives.classify(folder);
  if (drive && drive->kind == DriveKind::kNetwork) {
    return make_error("Сетевая папка не подходит для рабочей базы SQLite.");
  }
  if (parent_of(folder).empty() || (drive && drive->is_volume_root)) {
    return make_error("Нельзя хранить базу непосредственно в корне диска.");
  }
  if (std::optional<std::string> executable = roots.executable_path()) {
    std::string install = parent_of(*executable);
    // An empty path has no components, and is_within_folder would find every folder inside it.
    if (!install.empty()) {
      std::string canonical;
      if (files.canonicalize(install, &canonical) == 0) install = canonical;
      if (is_within_folder(folder, install)) {
        return make_error("Папка установки программы не подходит для пользовательской базы.");
      }
    }
  }
  for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    std::optional<std::string> value = roots.environment(variable);
    std::string canonical;
    // A variable that is unset or names no existing folder cannot hold the chosen one, so it is
    // passed over.
    if (!value || files.canonicalize(*value, &canonical) != 0) continue;
    if (is_within_folder(folder, canonical)) {
      return make_error(
          "Папка синхронизации OneDrive не подходит для рабочей базы. Используйте обычную "
          "локальную папку.");
    }
  }
  // From here on the drive is known, and the checks below may read it.
  if (!is_absolute_path(folder) || !drive) {
    return make_error("Не удалось определить локальный диск выбранной папки.");
  }
  if (drive->kind == DriveKind::kNoDevice) {
    return make_error("Выберите папку на локальном фиксированном диске.");
  }
  // Also refuses a drive of unknown kind, such as a disk without a readable removable flag.
  if (drive->kind != DriveKind::kFixed) {
    return make_error("Съёмные и сетевые диски не подходят для постоянно открытой базы SQLite.");
  }
  return {};
}

}  // namespace kavri::storage
