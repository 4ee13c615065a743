#include "database_storage/copy_inventory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/os_error.h"
#include "database_storage/database_location.h"
#include "database_storage/path_text.h"
#include "database_storage/placement_records.h"
#include "database_storage/side_file_write.h"

namespace kavri::storage {
namespace {

constexpr std::uint64_t kInventoryFileLimit = 65536;
constexpr const char* kDamaged = "Инвентарь копий базы повреждён.";
constexpr const char* kUnsupported = "Инвентарь содержит неподдерживаемый путь базы.";
constexpr std::string_view kDisplacedInfix = ".before-kavri-move-";

bool is_accepted_entry_name(std::string_view name) {
  if (name == kDatabaseFileName) return true;
  const std::string migrating = migrating_copy_name("");
  if (name.size() > migrating.size() && name.compare(0, migrating.size(), migrating) == 0) {
    return true;
  }
  std::string prefix(kDatabaseFileName.substr(0, kDatabaseFileName.rfind('.')));
  prefix += kDisplacedInfix;
  return name.size() >= prefix.size() + 3 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 3, 3, ".db") == 0;
}

void append_unique(std::vector<std::string>& list, std::string path) {
  for (const std::string& known : list) {
    if (same_path_text(known, path)) return;
  }
  list.push_back(std::move(path));
}

Status check_entry_name(const std::string& entry) {
  std::string_view name = file_name_of(entry);
  if (!is_absolute_path(entry) || !is_valid_unicode_path(name) || !is_accepted_entry_name(name)) {
    return make_error(kUnsupported);
  }
  return {};
}

// A stored entry whose folder cannot be found (a copy on an unplugged drive) stays as written.
Result<std::string> stored_entry_path(const PlacementServices& services, const std::string& entry) {
  KAVRI_TRY(check_entry_name(entry));
  std::string canonical;
  if (services.files->canonicalize(parent_of(entry), &canonical) != 0) return entry;
  return join_path(canonical, file_name_of(entry));
}

// The host keeps no log of its own: what it must tell without failing goes to standard error.
void note(const std::string& text) { std::fprintf(stderr, "kavri: %s\n", text.c_str()); }

// The active database in validated form, the first entry of every list.
Result<std::string> active_entry(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation location, resolve_database_location(services));
  return inventory_entry_database_path(services, location.database_path);
}

// The file's entries in stored order, none twice. CONTENT_FAULT tells a file that holds what no
// reader accepts (damaged, of an unknown format, naming an unsupported path) from one that could
// not be reached.
struct StoredEntries {
  Result<std::vector<std::string>> entries;
  bool content_fault = false;
};

StoredEntries read_stored_entries(const PlacementServices& services) {
  const auto content_fault = [](std::string text) {
    return StoredEntries{make_error(std::move(text)), true};
  };
  auto file = copy_inventory_path(services);
  if (!file) return StoredEntries{std::move(file).error()};
  FileInfo info;
  int missing = services.files->status(*file, &info);
  if (missing == ENOENT) return StoredEntries{std::vector<std::string>()};
  if (missing != 0) {
    return StoredEntries{
        make_error("Не удалось проверить инвентарь копий базы: " + os_error_text(missing))};
  }
  if (info.size > kInventoryFileLimit) return content_fault(kDamaged);
  std::string bytes;
  if (int error = services.files->read_file(*file, &bytes); error != 0) {
    return StoredEntries{
        make_error("Не удалось прочитать инвентарь копий базы: " + os_error_text(error))};
  }
  if (bytes.size() > kInventoryFileLimit) return content_fault(kDamaged);
  auto inventory = copy_inventory_from_json(bytes);
  if (!inventory) return content_fault(kDamaged);
  if (inventory->version != 1 || inventory->paths.size() > kInventoryEntryLimit) {
    return content_fault("Инвентарь копий базы имеет неизвестный формат.");
  }
  std::vector<std::string> list;
  for (const std::string& entry : inventory->paths) {
    auto path = stored_entry_path(services, entry);
    if (!path) return content_fault(std::move(path).error().message);
    append_unique(list, std::move(path).value());
  }
  return StoredEntries{std::move(list)};
}

// Rewrites the file with the active database first, the stored entries, then PATHS. It never
// holds more than a reader accepts: every stored entry stays (each names a copy the full reset
// must find), and a path that no longer fits is left out, with a note. Leaving out the active
// database loses nothing: every list read starts with it, from the location, and a move records
// it before it leaves it.
Status add_and_write(const PlacementServices& services, std::string active,
                     std::vector<std::string> stored, const std::vector<std::string>& paths) {
  std::vector<std::string> list = std::move(stored);
  std::vector<std::string> left_out;
  const auto listed = [&](const std::string& path) {
    return std::find_if(list.begin(), list.end(),
                        [&](const std::string& known) { return same_path_text(known, path); });
  };
  if (auto at = listed(active); at != list.end()) {
    list.erase(at);
    list.insert(list.begin(), std::move(active));
  } else if (list.size() < kInventoryEntryLimit) {
    list.insert(list.begin(), std::move(active));
  } else {
    left_out.push_back(std::move(active));
  }
  for (const std::string& path : paths) {
    KAVRI_TRY_ASSIGN(std::string validated, inventory_entry_database_path(services, path));
    if (listed(validated) != list.end()) continue;
    if (list.size() < kInventoryEntryLimit) {
      list.push_back(std::move(validated));
    } else {
      left_out.push_back(std::move(validated));
    }
  }
  for (const std::string& path : left_out) {
    note("the database copy inventory is full (" + std::to_string(kInventoryEntryLimit) +
         " files): " + path_text(path) + " is left out of it");
  }
  DatabaseCopyInventory inventory;
  inventory.version = 1;
  inventory.paths.reserve(list.size());
  for (const std::string& path : list) inventory.paths.push_back(path_text(path));
  KAVRI_TRY_ASSIGN(std::string file, copy_inventory_path(services));
  return write_side_file(*services.files, file, copy_inventory_to_json(inventory),
                         SideFileMessages{"Не удалось подготовить инвентарь копий базы: ",
                                          "Не удалось надёжно записать инвентарь копий базы: ",
                                          "Не удалось применить инвентарь копий базы: "});
}

}  // namespace

Result<std::string> copy_inventory_path(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(std::string folder, default_database_folder(services));
  return join_path(folder, kInventoryFileName);
}

Result<std::string> inventory_entry_database_path(const PlacementServices& services,
                                                  const std::string& entry) {
  KAVRI_TRY(check_entry_name(entry));
  std::string canonical;
  if (int error = services.files->canonicalize(parent_of(entry), &canonical); error != 0) {
    return make_error("Не удалось открыть папку из инвентаря базы: " + os_error_text(error));
  }
  return join_path(canonical, file_name_of(entry));
}

Result<std::vector<std::string>> read_copy_inventory(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(std::string active, active_entry(services));
  KAVRI_TRY_ASSIGN(std::vector<std::string> list, read_stored_entries(services).entries);
  std::vector<std::string> known = {std::move(active)};
  for (std::string& path : list) append_unique(known, std::move(path));
  return known;
}

Result<std::size_t> inventory_size_after(const PlacementServices& services,
                                         const std::vector<std::string>& paths) {
  KAVRI_TRY_ASSIGN(std::vector<std::string> list, read_copy_inventory(services));
  for (const std::string& path : paths) {
    KAVRI_TRY_ASSIGN(std::string validated, inventory_entry_database_path(services, path));
    append_unique(list, std::move(validated));
  }
  return list.size();
}

Status write_copy_inventory(const PlacementServices& services,
                            const std::vector<std::string>& paths) {
  KAVRI_TRY_ASSIGN(std::string active, active_entry(services));
  KAVRI_TRY_ASSIGN(std::vector<std::string> stored, read_stored_entries(services).entries);
  return add_and_write(services, std::move(active), std::move(stored), paths);
}

Status record_copy(const PlacementServices& services, const std::string& path) {
  KAVRI_TRY_ASSIGN(std::string validated, inventory_entry_database_path(services, path));
  KAVRI_TRY_ASSIGN(std::vector<std::string> stored, read_stored_entries(services).entries);
  for (const std::string& known : stored) {
    if (same_path_text(known, validated)) return {};
  }
  KAVRI_TRY_ASSIGN(std::string active, active_entry(services));
  return add_and_write(services, std::move(active), std::move(stored), {validated});
}

Status forget_copy(const PlacementServices& services, const std::string& path) {
  KAVRI_TRY_ASSIGN(std::string validated, inventory_entry_database_path(services, path));
  KAVRI_TRY_ASSIGN(std::vector<std::string> stored, read_stored_entries(services).entries);
  std::erase_if(stored, [&](const std::string& known) { return same_path_text(known, validated); });
  KAVRI_TRY_ASSIGN(std::string active, active_entry(services));
  return add_and_write(services, std::move(active), std::move(stored), {});
}

Status record_opened_database(const PlacementServices& services) {
  KAVRI_TRY_ASSIGN(std::string active, active_entry(services));
  StoredEntries stored = read_stored_entries(services);
  if (!stored.entries) {
    if (!stored.content_fault) return std::move(stored.entries).error();
    note("the database copy inventory is left as it is (" + stored.entries.error().message +
         "); the database is opened without being recorded in it");
    return {};
  }
  std::vector<std::string>& entries = stored.entries.value();
  // Every library command opens the database, a refresh's writes some twenty times a second: a
  // list that already starts with it would be written again as it is, with two waits for the
  // disk each time.
  if (!entries.empty() && same_path_text(entries.front(), active)) return {};
  return add_and_write(services, std::move(active), std::move(entries), {});
}

}  // namespace kavri::storage
