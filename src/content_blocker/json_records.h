// Reading the fields of a record from a parsed JSON text by the rules KAVRI's records share:
// object form (unknown keys skipped, a repeated key refused, the first missing required field in
// declaration order named) or array form (fields in declaration order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "content_blocker/json_text.h"

namespace kavri::content_blocker::json {

Result<std::string> read_text(const Value& value);
Result<std::optional<std::string>> read_optional_text(const Value& value);
Result<uint64_t> read_u64(const Value& value);
Result<std::vector<std::string>> read_text_list(const Value& value);

// The values of a record's fields in declaration order, null where a field was not given.
struct RecordFields {
  std::vector<const Value*> values;
};

// `keys` in declaration order; the first `required` fields must be given, the others are
// defaulted (left null when absent, and the array form may end after any of them).
Result<RecordFields> record_fields(const Value& value, std::string_view name,
                                   const std::vector<std::string_view>& keys, size_t required);

// Prefixes a field's reading error with nothing but its position, as the JSON readers do.
Error positioned(Error error, const Value& value);

}  // namespace kavri::content_blocker::json
