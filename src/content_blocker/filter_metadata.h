// `FilterMetadata`, the content of metadata.json beside the stored filters.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kavri::content_blocker {

struct FilterMetadata {
  std::string updated_at;                 // "updatedAt": RFC 3339 in UTC, offset "+00:00"
  uint64_t rule_count = 0;                // "ruleCount": count_filter_rules of filters.txt
  uint64_t byte_count = 0;                // "byteCount": length of filters.txt in bytes
  std::vector<std::string> filter_names;  // "filterNames"
};

// Reads the text of metadata.json; the error is the JSON reader's text with its position.
Result<FilterMetadata> filter_metadata_from_json(std::string_view text);

// The pretty form the content blocker stores (two-space indent, no line feed at the end).
std::string filter_metadata_to_json(const FilterMetadata& metadata);

}  // namespace kavri::content_blocker
