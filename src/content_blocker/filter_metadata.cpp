#include "content_blocker/filter_metadata.h"

#include "content_blocker/json_records.h"

namespace kavri::content_blocker {

Result<FilterMetadata> filter_metadata_from_json(std::string_view text) {
  KAVRI_TRY_ASSIGN(json::Value value, json::parse(text));
  KAVRI_TRY_ASSIGN(json::RecordFields fields,
                   json::record_fields(value, "FilterMetadata",
                                       {"updatedAt", "ruleCount", "byteCount", "filterNames"}, 4));
  FilterMetadata metadata;
  const json::Value& updated = *fields.values[0];
  const json::Value& rules = *fields.values[1];
  const json::Value& bytes = *fields.values[2];
  const json::Value& names = *fields.values[3];
  auto updated_at = json::read_text(updated);
  if (!updated_at.ok()) return json::positioned(std::move(updated_at).error(), updated);
  auto rule_count = json::read_u64(rules);
  if (!rule_count.ok()) return json::positioned(std::move(rule_count).error(), rules);
  auto byte_count = json::read_u64(bytes);
  if (!byte_count.ok()) return json::positioned(std::move(byte_count).error(), bytes);
  auto filter_names = json::read_text_list(names);
  if (!filter_names.ok()) return json::positioned(std::move(filter_names).error(), names);
  metadata.updated_at = std::move(updated_at).value();
  metadata.rule_count = *rule_count;
  metadata.byte_count = *byte_count;
  metadata.filter_names = std::move(filter_names).value();
  return metadata;
}

std::string filter_metadata_to_json(const FilterMetadata& metadata) {
  std::string out = "{\n  \"updatedAt\": ";
  json::append_quoted(out, metadata.updated_at);
  out += ",\n  \"ruleCount\": " + std::to_string(metadata.rule_count);
  out += ",\n  \"byteCount\": " + std::to_string(metadata.byte_count);
  out += ",\n  \"filterNames\": ";
  if (metadata.filter_names.empty()) {
    out += "[]";
  } else {
    out += "[";
    for (size_t i = 0; i < metadata.filter_names.size(); ++i) {
      out += i == 0 ? "\n    " : ",\n    ";
      json::append_quoted(out, metadata.filter_names[i]);
    }
    out += "\n  ]";
  }
  out += "\n}";
  return out;
}

}  // namespace kavri::content_blocker
