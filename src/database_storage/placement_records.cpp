/*
 * Maps the placement records to JSON and back. Each RecordTraits specialization keeps one
 * descriptor, a function-local static built at its first use, that ties the members of its struct
 * to keys and value kinds. The functions in the second half hand the struct to the record
 * framework, which finds the descriptor through these traits, so a specialization must stand
 * before the first function that needs it. The two side files go both ways and are written pretty;
 * the answers are only written here, in compact form.
 */
#include "database_storage/placement_records.h"

#include "json/json.h"

namespace kavri::json {

template <>
struct RecordTraits<storage::DatabaseLocationConfig> {
  static const RecordDescriptor<storage::DatabaseLocationConfig>& descriptor() {
    using storage::DatabaseLocationConfig;
    // The order counts as well as the keys: the array form [1, "/data"] is read by position,
    // version first, and the written object has its keys in this order.
    static const RecordDescriptor<DatabaseLocationConfig> d(
        "DatabaseLocationConfig",
        {
            field<&DatabaseLocationConfig::version, kind::U8>("version"),
            field<&DatabaseLocationConfig::directory, kind::Text>("directory"),
        });
    return d;
  }
};

template <>
struct RecordTraits<storage::DatabaseCopyInventory> {
  static const RecordDescriptor<storage::DatabaseCopyInventory>& descriptor() {
    using storage::DatabaseCopyInventory;
    static const RecordDescriptor<DatabaseCopyInventory> d(
        "DatabaseCopyInventory",
        {
            field<&DatabaseCopyInventory::version, kind::U8>("version"),
            field<&DatabaseCopyInventory::paths, kind::List<kind::Text>>("paths"),
        });
    return d;
  }
};

template <>
struct RecordTraits<storage::DatabaseLocationInfo> {
  static const RecordDescriptor<storage::DatabaseLocationInfo>& descriptor() {
    using storage::DatabaseLocationInfo;
    static const RecordDescriptor<DatabaseLocationInfo> d(
        "DatabaseLocationInfo",
        {
            field<&DatabaseLocationInfo::path, kind::Text>("path"),
            field<&DatabaseLocationInfo::directory, kind::Text>("directory"),
            field<&DatabaseLocationInfo::default_directory, kind::Text>("defaultDirectory"),
            field<&DatabaseLocationInfo::is_default, kind::Flag>("isDefault"),
            field<&DatabaseLocationInfo::exists, kind::Flag>("exists"),
            field<&DatabaseLocationInfo::size_bytes, kind::U64>("sizeBytes"),
        });
    return d;
  }
};

template <>
struct RecordTraits<storage::DatabaseRelocationResult> {
  static const RecordDescriptor<storage::DatabaseRelocationResult>& descriptor() {
    using storage::DatabaseRelocationResult;
    // The location becomes a nested object, written through the traits of DatabaseLocationInfo
    // above.
    static const RecordDescriptor<DatabaseRelocationResult> d(
        "DatabaseRelocationResult",
        {
            field<&DatabaseRelocationResult::location, kind::Record<storage::DatabaseLocationInfo>>(
                "location"),
            field<&DatabaseRelocationResult::previous_database_path, kind::Text>(
                "previousDatabasePath"),
            field<&DatabaseRelocationResult::displaced_database_path, kind::OptionalText>(
                "displacedDatabasePath", Presence::kOptional),
        });
    return d;
  }
};

}  // namespace kavri::json

namespace kavri::storage {

// A version that fits eight bits parses whatever its value: 2 gets through here and is left to the
// caller to refuse, while 256 is already a reading error.
Result<DatabaseLocationConfig> location_config_from_json(std::string_view bytes) {
  return json::record_from_text<DatabaseLocationConfig>(bytes);
}

Result<DatabaseCopyInventory> copy_inventory_from_json(std::string_view bytes) {
  return json::record_from_text<DatabaseCopyInventory>(bytes);
}

std::string location_config_to_json(const DatabaseLocationConfig& config) {
  return json::record_to_json(config, json::Layout::kPretty);
}

std::string copy_inventory_to_json(const DatabaseCopyInventory& inventory) {
  return json::record_to_json(inventory, json::Layout::kPretty);
}

std::string location_info_to_json(const DatabaseLocationInfo& info) {
  return json::record_to_json(info);
}

std::string relocation_result_to_json(const DatabaseRelocationResult& result) {
  return json::record_to_json(result);
}

// The scope is a bare list without a struct of its own, so the object is written by hand around
// the framework's list writer.
std::string reset_scope_to_json(const std::vector<std::string>& database_files) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.key("databaseFiles");
  json::kind::List<json::kind::Text>::write(writer, database_files);
  writer.end_object();
  return out;
}

}  // namespace kavri::storage
