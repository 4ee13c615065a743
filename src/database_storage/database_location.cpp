/*
 * Works out which folder holds the library database and builds the file's full path. The default
 * folder is found first in each case, because the location file lives there even when the database
 * does not. resolve_database_location reads that file and checks what it names, while
 * write_database_location replaces or deletes the same file, so the next resolve sees the change.
 * Nothing is remembered between calls: the file on disk is the only state the two share.
 * describe_database_location then turns a resolved location into the record with paths, existence
 * and size.
 */
#include "database_storage/database_location.h"

#include <cerrno>

#include "base/os_error.h"
#include "base/unicode_text.h"
#include "base/user_folders.h"
#include "database_storage/folder_rules.h"
#include "database_storage/path_text.h"
#include "database_storage/side_file_write.h"

namespace kavri::storage {
namespace {

// Inclusive: 32768 bytes are still accepted, 32769 are reported as damaged.
constexpr std::uint64_t kLocationFileLimit = 32768;
constexpr const char* kDamaged = "Файл настройки расположения базы повреждён.";

}  // namespace

Result<std::string> default_database_folder(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(std::string roaming, services.roots->roaming_data_folder());
  std::string folder = UserFolders::application_folder(roaming);
  // Comes before canonicalize, so that a first run has a folder to resolve.
  if (int error = services.files->make_directories(folder); error != 0) {
    return make_error("Не удалось открыть стандартную папку данных: " + os_error_text(error));
  }
  std::string canonical;
  if (int error = services.files->canonicalize(folder, &canonical); error != 0) {
    return make_error("Не удалось проверить стандартную папку данных: " + os_error_text(error));
  }
  return canonical;
}

// Starts from the default and departs from it only after every check has passed. A location file
// that exists but cannot be used is an error, not a reason to fall back: the default folder could
// hold a different database, or none.
Result<ResolvedDatabaseLocation> resolve_database_location(const PlacementServices& services) {
  FileOps& files = *services.files;
  ResolvedDatabaseLocation location;
  KAVRI_TRY_ASSIGN(location.default_directory, default_database_folder(services));
  location.directory = location.default_directory;
  location.is_default = true;

  const std::string config_path = join_path(location.default_directory, kLocationFileName);
  FileInfo info;
  int missing = files.status(config_path, &info);
  // Only ENOENT means that no folder was chosen. Any other failure leaves the choice unknown, so
  // it is reported.
  if (missing != 0 && missing != ENOENT) {
    return make_error("Не удалось проверить настройку расположения базы: " +
                      os_error_text(missing));
  }
  if (missing == 0) {
    if (info.size > kLocationFileLimit) return make_error(kDamaged);
    std::string bytes;
    if (int error = files.read_file(config_path, &bytes); error != 0) {
      return make_error("Не удалось прочитать расположение базы: " + os_error_text(error));
    }
    // The size is checked again: the file may have grown after it was examined.
    if (bytes.size() > kLocationFileLimit) return make_error(kDamaged);
    auto config = location_config_from_json(bytes);
    if (!config) return make_error(kDamaged);
    const std::string& directory = config->directory;
    if (config->version != 1 || is_blank(directory)) {
      return make_error("Файл настройки расположения базы имеет неизвестный формат.");
    }
    FileInfo folder_info;
    // The order matters: a relative path is refused before status could look it up against the
    // working directory, and folder_info is read only after status has filled it.
    if (!is_absolute_path(directory) || files.status(directory, &folder_info) != 0 ||
        folder_info.kind != FileKind::kDirectory) {
      return make_error(
          "Выбранная ранее папка локальной базы недоступна. Подключите диск или верните папку на "
          "место.");
    }
    std::string canonical;
    if (int error = files.canonicalize(directory, &canonical); error != 0) {
      return make_error("Не удалось открыть папку локальной базы: " + os_error_text(error));
    }
    // The default folder needs no rule check, and a file that names it, even by another spelling,
    // still yields is_default = true.
    if (!same_path_text(canonical, location.default_directory)) {
      KAVRI_TRY(check_database_folder_rules(canonical, *services.roots, *services.drives, files));
      location.is_default = false;
    }
    location.directory = canonical;
  }
  // Whether the database file exists is not checked here; callers that need it test with
  // is_regular_file.
  location.database_path = join_path(location.directory, kDatabaseFileName);
  return location;
}

// FOLDER is ignored with USE_DEFAULT. Otherwise only its text is checked here, not its existence
// or the folder rules, so the caller must have probed it first.
Status write_database_location(const PlacementServices& services, const std::string& folder,
                               bool use_default) {
  KAVRI_TRY_ASSIGN(std::string default_folder, default_database_folder(services));
  const std::string target = join_path(default_folder, kLocationFileName);
  if (use_default) {
    int error = services.files->remove_file(target);
    // A file already absent is the wanted state, so restoring the default twice succeeds.
    if (error != 0 && error != ENOENT) {
      return make_error("Не удалось включить стандартную папку базы: " + os_error_text(error));
    }
    return {};
  }
  // Refused before anything is written, so the previous setting stays in force.
  if (!is_valid_unicode_path(folder)) {
    return make_error("Путь к базе содержит неподдерживаемые символы.");
  }
  DatabaseLocationConfig config;
  config.version = 1;
  config.directory = folder;
  return write_side_file(*services.files, target, location_config_to_json(config),
                         SideFileMessages{"Не удалось подготовить настройку базы: ",
                                          "Не удалось надёжно записать настройку базы: ",
                                          "Не удалось применить новое расположение базы: "});
}

bool is_regular_file(FileOps& files, const std::string& path) {
  FileInfo info;
  return files.status(path, &info) == 0 && info.kind == FileKind::kRegular;
}

DatabaseLocationInfo describe_database_location(const PlacementServices& services,
                                                const ResolvedDatabaseLocation& location) {
  DatabaseLocationInfo info;
  info.path = path_text(location.database_path);
  info.directory = path_text(location.directory);
  info.default_directory = path_text(location.default_directory);
  info.is_default = location.is_default;
  info.exists = is_regular_file(*services.files, location.database_path);
  // Sums whatever members of the set exist: 1000 bytes of database and 200 of one side file give
  // 1200. The exists field looks at the database file alone.
  for (const std::string& member : database_file_set(location.database_path)) {
    FileInfo file;
    if (services.files->status(member, &file) == 0) info.size_bytes += file.size;
  }
  return info;
}

}  // namespace kavri::storage
