/*
 * Moves the library database to another folder by copying it and switching over only once the copy
 * has succeeded. The target folder is probed, every path involved is recorded in the inventory,
 * the copy is made under a temporary name, files already at the target are set aside, the copy
 * takes the database's name, and the location file is rewritten last. Until that last write the
 * old database stays the active one, so the failure branches only have to clear the target folder
 * and put back what was there. The source files are not deleted: they stay in the old folder,
 * listed in the inventory.
 */
#include "database_storage/database_move.h"

#include "base/os_error.h"
#include "database_storage/copy_inventory.h"
#include "database_storage/database_location.h"
#include "database_storage/folder_rules.h"
#include "database_storage/path_text.h"
#include "database_storage/verified_copy.h"

namespace kavri::storage {
namespace {

// std::to_string has no 128-bit overload, so the digits are taken from the end and put in front:
// 305 grows as "5", "05", "305". Zero is answered first, since the loop would leave it empty.
std::string decimal(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

// kavri-v3.before-kavri-move-SUFFIX.db
std::string set_aside_name(const std::string& suffix) {
  // The inventory accepts a set-aside file only by this prefix and the .db ending, so a change
  // here must be matched in is_accepted_entry_name, or recording the move fails. Suffix 4711-305
  // gives kavri-v3.before-kavri-move-4711-305.db.
  std::string_view name = kDatabaseFileName;
  std::string stem(name.substr(0, name.rfind('.')));
  return stem + ".before-kavri-move-" + suffix + ".db";
}

// Unlike is_regular_file this accepts any kind of entry, because a folder of that name is in the
// way of a rename too.
bool exists(FileOps& files, const std::string& path) {
  FileInfo info;
  return files.status(path, &info) == 0;
}

}  // namespace

// The process number separates moves of two processes, the time those of one process: process 4711
// at 305 gives "4711-305". Each call gives a new value, so a move takes it once and reuses it.
std::string move_suffix(const PlacementServices& services) {
  return std::to_string(services.process_id()) + "-" + decimal(services.now_nanoseconds());
}

// Tests the folder by really writing to it, and returns its canonical path, which the caller must
// use from then on instead of TARGET.
Result<std::string> probe_database_folder(const PlacementServices& services,
                                          const std::string& target,
                                          const std::string& default_folder,
                                          bool restoring_default) {
  FileOps& files = *services.files;
  FileInfo info;
  if (!is_absolute_path(target) || files.status(target, &info) != 0 ||
      info.kind != FileKind::kDirectory) {
    return make_error("Выберите существующую локальную папку.");
  }
  std::string canonical;
  if (int error = files.canonicalize(target, &canonical); error != 0) {
    return make_error("Не удалось проверить выбранную папку: " + os_error_text(error));
  }
  const bool is_default = same_path_text(canonical, default_folder);
  if (restoring_default && !is_default) {
    return make_error("Стандартная папка данных определена некорректно.");
  }
  // The same rule and the same exemption as in resolve_database_location, so a folder refused
  // there is not accepted here first.
  if (!is_default) {
    KAVRI_TRY(check_database_folder_rules(canonical, *services.roots, *services.drives, files));
  }
  const std::string probe = join_path(canonical, ".kavri-write-test-" + move_suffix(services));
  int descriptor = -1;
  // Holds the first error until the probe is closed and removed, so that a failed test leaves no
  // early return past the cleanup.
  Status result;
  if (int error = files.create_file(probe, true, &descriptor); error != 0) {
    result = make_error("В выбранную папку нельзя записывать данные: " + os_error_text(error));
  } else {
    int failed = files.write_all(descriptor, "kavri");
    // A full or failing disk may show itself only when cached data is forced out, so a successful
    // write alone proves too little.
    if (failed == 0) failed = files.sync(descriptor);
    if (failed != 0) {
      result = make_error("Не удалось надёжно записать данные в папку: " + os_error_text(failed));
    }
    files.close_file(descriptor);
  }
  // Only a probe this call created is removed: an existing file of that name is not its own.
  if (descriptor >= 0) files.remove_file(probe);
  if (!result) return std::move(result).error();
  return canonical;
}

Result<DisplacedDatabase> relocate_database_files(const PlacementServices& services,
                                                  const std::string& target_database,
                                                  const std::string& suffix) {
  FileOps& files = *services.files;
  const std::string set_aside = join_path(parent_of(target_database), set_aside_name(suffix));
  // The two sets are matched by index, so database_file_set must give the same members in the same
  // order for both names.
  const auto originals = database_file_set(target_database);
  const auto replacements = database_file_set(set_aside);
  DisplacedDatabase displaced;
  for (std::size_t i = 0; i < originals.size(); ++i) {
    if (!exists(files, originals[i])) continue;
    if (int error = files.rename(originals[i], replacements[i]); error != 0) {
      (void)restore_previous_database(services, displaced.files);
      return make_error("Не удалось сохранить существующую базу в целевой папке: " +
                        os_error_text(error));
    }
    displaced.files.push_back(DisplacedFile{originals[i], replacements[i]});
    // Set only when the database file itself was there; side files found alone are moved but leave
    // this empty.
    if (same_path_text(originals[i], target_database)) {
      displaced.set_aside_database = replacements[i];
    }
  }
  return displaced;
}

// Undoes the renames last first and stops at the first failure. Entries whose set-aside file is
// gone are skipped, so a repeated call does no harm. The original names must be free, so a caller
// that has put a new database there removes it beforehand.
Status restore_previous_database(const PlacementServices& services,
                                 const std::vector<DisplacedFile>& files) {
  for (auto entry = files.rbegin(); entry != files.rend(); ++entry) {
    if (!exists(*services.files, entry->set_aside)) continue;
    if (int error = services.files->rename(entry->set_aside, entry->original); error != 0) {
      return make_error("Не удалось восстановить предыдущую базу после ошибки: " +
                        os_error_text(error));
    }
  }
  return {};
}

void remove_database_files(const PlacementServices& services, const std::string& database) {
  // Results are ignored: members of the set may well be missing, and callers are already returning
  // an earlier error.
  for (const std::string& file : database_file_set(database)) services.files->remove_file(file);
}

Result<DatabaseRelocationResult> move_database_to_folder(const PlacementServices& services,
                                                         const std::string& target,
                                                         bool restoring_default) {
  FileOps& files = *services.files;
  KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation current, resolve_database_location(services));
  if (!is_regular_file(files, current.database_path)) {
    return make_error("Текущая локальная база не найдена.");
  }
  KAVRI_TRY_ASSIGN(
      std::string folder,
      probe_database_folder(services, target, current.default_directory, restoring_default));
  const bool target_is_default = same_path_text(folder, current.default_directory);
  const std::string target_database = join_path(folder, kDatabaseFileName);

  DatabaseRelocationResult result;
  result.previous_database_path = path_text(current.database_path);
  // The database is already in the chosen folder. Going on would set aside the active database
  // itself, so only the location file and the inventory are rewritten. A location file that named
  // the default folder is deleted here.
  if (same_path_text(current.database_path, target_database)) {
    KAVRI_TRY(write_database_location(services, folder, target_is_default));
    KAVRI_TRY(write_copy_inventory(services, {current.database_path}));
    KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation now, resolve_database_location(services));
    result.location = describe_database_location(services, now);
    return result;
  }

  const std::string suffix = move_suffix(services);
  // Placed in the target folder, so that installing the copy is a rename within one folder and not
  // a second copy.
  const std::string temporary = join_path(folder, migrating_copy_name(suffix));
  // Every copy this move may leave is recorded before it is written: the temporary copy, the new
  // database and the one set aside, so that a kill at any point leaves nothing the reset cannot
  // find. The list must stay readable, so a move that would push it past what a reader accepts is
  // refused before anything is written.
  std::vector<std::string> recorded = {current.database_path, target_database, temporary};
  if (exists(files, target_database)) {
    recorded.push_back(join_path(folder, set_aside_name(suffix)));
  }
  // Paths already listed are not counted twice. With 126 entries, a new target and temporary name
  // make 128 and pass; a file to set aside as well makes 129 and is refused.
  KAVRI_TRY_ASSIGN(std::size_t entries, inventory_size_after(services, recorded));
  if (entries > kInventoryEntryLimit) {
    return make_error(
        "Список копий базы заполнен: перенос добавил бы в него больше 128 файлов. Освободите его "
        "полным сбросом локальной базы.");
  }
  KAVRI_TRY(write_copy_inventory(services, recorded));
  // A copy that failed is removed, then forgotten: the list keeps only what may exist.
  const auto abandon_copy = [&] {
    // Files go before the entry: a kill in between leaves an entry without a file, not a file
    // without an entry.
    remove_database_files(services, temporary);
    (void)forget_copy(services, temporary);
  };

  if (Status copied = copy_database_verified(current.database_path, temporary); !copied) {
    abandon_copy();
    return std::move(copied).error();
  }
  // The copy must be on the disk before any name points at it.
  if (int error = files.sync_file(temporary); error != 0) {
    abandon_copy();
    return make_error("Не удалось установить проверенную копию базы: " + os_error_text(error));
  }
  // Done only after the copy is complete, to keep short the time in which the target has no
  // database. A failure here has already undone its own renames, so just the temporary copy is
  // left to clear.
  auto displaced = relocate_database_files(services, target_database, suffix);
  if (!displaced) {
    abandon_copy();
    return std::move(displaced).error();
  }
  if (int error = files.rename_durably(temporary, target_database); error != 0) {
    (void)restore_previous_database(services, displaced->files);
    abandon_copy();
    return make_error("Не удалось установить проверенную копию базы: " + os_error_text(error));
  }
  // The temporary name no longer exists. Left in the list (when this write fails), it only
  // makes a later reset look for a missing file.
  (void)forget_copy(services, temporary);
  // This write is the switch: before it, commands still resolve to the old database.
  if (Status switched = write_database_location(services, folder, target_is_default); !switched) {
    // The new copy holds the names the set-aside files must return to, so it goes first.
    remove_database_files(services, target_database);
    (void)restore_previous_database(services, displaced->files);
    return std::move(switched).error();
  }
  // Read back from the disk, so the result describes what the next command will open.
  KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation now, resolve_database_location(services));
  result.location = describe_database_location(services, now);
  if (displaced->set_aside_database) {
    result.displaced_database_path = path_text(*displaced->set_aside_database);
  }
  return result;
}

}  // namespace kavri::storage
