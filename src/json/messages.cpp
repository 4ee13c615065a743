/*
 * Builds the wording of reading errors as plain strings and keeps no state between calls. A reader
 * that meets a wrong value first turns it into a short description, then passes that as the found
 * part to a function that adds what was expected. The descriptions of numbers append to a prefix
 * through the writer's helpers, while the error sentences are joined by one function that sizes
 * its result beforehand.
 */
#include "json/messages.h"

#include <cstdio>

#include "json/value.h"
#include "json/writer.h"

namespace kavri::json {

std::string describe_int(std::int64_t number) {
  std::string out = "integer `";
  append_int(out, number);
  out += '`';
  return out;
}

std::string describe_uint(std::uint64_t number) {
  std::string out = "integer `";
  append_uint(out, number);
  out += '`';
  return out;
}

std::string describe_double(double number) {
  std::string out = "floating point `";
  append_double(out, number);
  out += '`';
  return out;
}

std::string describe_bool(bool flag) { return flag ? "boolean `true`" : "boolean `false`"; }

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string describe_value(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return describe_bool(value.as_bool());
    case Value::Kind::kInt:
      return describe_int(value.as_int());
    case Value::Kind::kUint:
      return describe_uint(value.as_uint());
    case Value::Kind::kDouble:
      return describe_double(value.as_double());
    case Value::Kind::kString:
      return describe_string(value.as_string());
    case Value::Kind::kArray:
      return "sequence";
    case Value::Kind::kObject:
      return "map";
  }
  // Reached only when the kind matches none of the cases above.
  return "null";
}

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  // Summing the sizes first lets the appends below run without the buffer growing.
  for (const std::string_view piece : pieces) size += piece.size();
  std::string out;
  out.reserve(size);
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return concat({"invalid type: ", found, ", expected ", expected});
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return concat({"invalid value: ", found, ", expected ", expected});
}

// COUNT is the index of the first missing element when an array is too short, but the whole
// element count when it is too long. The std::to_string temporary outlives the call to concat, so
// the view of it stays valid.
std::string invalid_length(std::size_t count, std::string_view expected) {
  return concat({"invalid length ", std::to_string(count), ", expected ", expected});
}

std::string missing_field(std::string_view key) { return concat({"missing field `", key, "`"}); }

std::string duplicate_field(std::string_view key) {
  return concat({"duplicate field `", key, "`"});
}

std::string expected_one_of(std::span<const std::string_view> values) {
  if (values.empty()) return "there are no variants";
  std::string out;
  if (values.size() > 2) out = "one of ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The separator goes before each value but the first, so none trails.
    if (i > 0) out += values.size() == 2 ? " or " : ", ";
    out += '`';
    out.append(values[i]);
    out += '`';
  }
  return out;
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> values) {
  return concat({"unknown variant `", text, "`, expected ", expected_one_of(values)});
}

// With "Folder" and 2, invalid_length(1, ...) ends up as "invalid length 1, expected struct Folder
// with 2 elements".
std::string array_form_text(std::string_view record_name, std::size_t field_count) {
  return concat({"struct ", record_name, " with ", std::to_string(field_count), " elements"});
}

}  // namespace kavri::json
