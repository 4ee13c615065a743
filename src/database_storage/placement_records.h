// The records of the database placement: the two side files in the default database folder,
// DatabaseLocationConfig (database-location-v1.json) and DatabaseCopyInventory
// (database-copy-inventory-v1.json), and the answers of the placement commands. They are read and
// written through the record framework of src/json; the side files are pretty-printed with a
// two-space indent and no final newline, the answers are compact.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kavri::storage {

struct DatabaseLocationConfig {
  std::uint8_t version = 1;
  std::string directory;
};

struct DatabaseCopyInventory {
  std::uint8_t version = 1;
  std::vector<std::string> paths;
};

struct DatabaseLocationInfo {
  std::string path;
  std::string directory;
  std::string default_directory;
  bool is_default = false;
  bool exists = false;
  std::uint64_t size_bytes = 0;
};

// Exactly one JSON value (object or array form) with only white space after it; the error is
// the JSON reader's text.
Result<DatabaseLocationConfig> location_config_from_json(std::string_view bytes);
Result<DatabaseCopyInventory> copy_inventory_from_json(std::string_view bytes);

// The pretty forms of the side files.
std::string location_config_to_json(const DatabaseLocationConfig& config);
std::string copy_inventory_to_json(const DatabaseCopyInventory& inventory);

struct DatabaseRelocationResult {
  DatabaseLocationInfo location;
  std::string previous_database_path;
  std::optional<std::string> displaced_database_path;
};

// The compact answers.
std::string location_info_to_json(const DatabaseLocationInfo& info);
std::string relocation_result_to_json(const DatabaseRelocationResult& result);
// {"databaseFiles":[...]}
std::string reset_scope_to_json(const std::vector<std::string>& database_files);

}  // namespace kavri::storage
