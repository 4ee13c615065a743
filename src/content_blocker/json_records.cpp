/*
 * Turns parsed JSON values into typed fields. A caller first runs record_fields to sort a record's
 * values into declaration order, then hands each one that is present to the read function of its
 * type. The read functions leave the position out of their errors and positioned adds it, while
 * record_fields puts it in itself. The field pointers refer into the parsed value, which must
 * outlive them.
 */
#include "content_blocker/json_records.h"

namespace kavri::content_blocker::json {

Error positioned(Error error, const Value& value) {
  return make_error(at(error.message, value.end));
}

Result<std::string> read_text(const Value& value) {
  if (value.kind != Value::kString) {
    return make_error("invalid type: " + describe(value) + ", expected a string");
  }
  return value.text;
}

// A JSON null becomes an empty optional; an absent field is a null pointer in RecordFields and has
// to be handled before this call.
Result<std::optional<std::string>> read_optional_text(const Value& value) {
  if (value.kind == Value::kNull) return std::optional<std::string>();
  if (value.kind != Value::kString) {
    return make_error("invalid type: " + describe(value) + ", expected a string");
  }
  return std::optional<std::string>(value.text);
}

Result<uint64_t> read_u64(const Value& value) {
  // The parser uses kUnsigned just for numbers above INT64_MAX, so an ordinary 7 arrives as
  // kInteger and both kinds must be accepted. A float is refused even when it is whole, such as
  // 7.0.
  if (value.kind == Value::kUnsigned) return value.unsigned_;
  if (value.kind == Value::kInteger) {
    if (value.integer < 0) {
      return make_error("invalid value: " + describe(value) + ", expected u64");
    }
    return static_cast<uint64_t>(value.integer);
  }
  return make_error("invalid type: " + describe(value) + ", expected u64");
}

Result<std::vector<std::string>> read_text_list(const Value& value) {
  if (value.kind != Value::kArray) {
    return make_error("invalid type: " + describe(value) + ", expected a sequence");
  }
  std::vector<std::string> out;
  out.reserve(value.items.size());
  for (const Value& item : value.items) {
    KAVRI_TRY_ASSIGN(std::string text, read_text(item));
    out.push_back(std::move(text));
  }
  return out;
}

// `required` must not exceed the number of keys. With three keys and two required, an array of one
// value is refused, two leave the last pointer null, and a fourth value is reported at its own
// position.
Result<RecordFields> record_fields(const Value& value, std::string_view name,
                                   const std::vector<std::string_view>& keys, size_t required) {
  RecordFields fields;
  fields.values.assign(keys.size(), nullptr);
  const std::string array_text =
      "struct " + std::string(name) + " with " + std::to_string(keys.size()) + " elements";
  if (value.kind == Value::kArray) {
    if (value.items.size() < required) {
      return make_error(at("invalid length " + std::to_string(value.items.size()) +
                               ", expected " + array_text,
                           value.end));
    }
    if (value.items.size() > keys.size()) {
      return make_error(at("trailing characters", value.items[keys.size()].end));
    }
    for (size_t i = 0; i < value.items.size(); ++i) fields.values[i] = &value.items[i];
    return fields;
  }
  if (value.kind != Value::kObject) {
    return make_error(at("invalid type: " + describe(value) + ", expected struct " +
                             std::string(name),
                         value.end));
  }
  for (const auto& [key, member] : value.members) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != key) continue;
      // A member whose value is JSON null still fills its slot, so it counts as given and a repeat
      // of it is refused.
      if (fields.values[i] != nullptr) {
        return make_error(at("duplicate field `" + key + "`", member.end));
      }
      fields.values[i] = &member;
    }
  }
  for (size_t i = 0; i < required; ++i) {
    if (fields.values[i] == nullptr) {
      return make_error(at("missing field `" + std::string(keys[i]) + "`", value.end));
    }
  }
  return fields;
}

}  // namespace kavri::content_blocker::json
