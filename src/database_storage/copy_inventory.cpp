#include "database_storage/copy_inventory.h"

#include <cerrno>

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

Status refuse_overflow() {
  return make_error(
      "Список копий базы заполнен: в нём уже 128 файлов. Освободите его полным сбросом локальной "
      "базы.");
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
  KAVRI_TRY_ASSIGN(ResolvedDatabaseLocation location, resolve_database_location(services));
  std::vector<std::string> list;
  KAVRI_TRY_ASSIGN(std::string active,
                   inventory_entry_database_path(services, location.database_path));
  list.push_back(std::move(active));

  KAVRI_TRY_ASSIGN(std::string file, copy_inventory_path(services));
  FileInfo info;
  int missing = services.files->status(file, &info);
  if (missing == ENOENT) return list;
  if (missing != 0) {
    return make_error("Не удалось проверить инвентарь копий базы: " + os_error_text(missing));
  }
  if (info.size > kInventoryFileLimit) return make_error(kDamaged);
  std::string bytes;
  if (int error = services.files->read_file(file, &bytes); error != 0) {
    return make_error("Не удалось прочитать инвентарь копий базы: " + os_error_text(error));
  }
  if (bytes.size() > kInventoryFileLimit) return make_error(kDamaged);
  auto inventory = copy_inventory_from_json(bytes);
  if (!inventory) return make_error(kDamaged);
  if (inventory->version != 1 || inventory->paths.size() > kInventoryEntryLimit) {
    return make_error("Инвентарь копий базы имеет неизвестный формат.");
  }
  for (const std::string& entry : inventory->paths) {
    KAVRI_TRY_ASSIGN(std::string path, stored_entry_path(services, entry));
    append_unique(list, std::move(path));
  }
  return list;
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
  KAVRI_TRY_ASSIGN(std::vector<std::string> list, read_copy_inventory(services));
  for (const std::string& path : paths) {
    KAVRI_TRY_ASSIGN(std::string validated, inventory_entry_database_path(services, path));
    append_unique(list, std::move(validated));
  }
  if (list.size() > kInventoryEntryLimit) return refuse_overflow();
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

}  // namespace kavri::storage
