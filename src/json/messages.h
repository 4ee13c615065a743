// The texts of reading errors, and the descriptions of what a reader found where it expected
// something else ("integer `5`", "floating point `1.0`", "string \"x\"", "sequence", ...).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kavri::json {

class Value;

std::string describe_value(const Value& value);
std::string describe_int(std::int64_t number);
std::string describe_uint(std::uint64_t number);
std::string describe_double(double number);
std::string describe_bool(bool flag);
// "string " and the text between quotation marks, quotes, backslashes and control characters
// escaped.
std::string describe_string(std::string_view text);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {count}, expected {expected}"
std::string invalid_length(std::size_t count, std::string_view expected);
// "missing field `{key}`"
std::string missing_field(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field(std::string_view key);
// "unknown variant `{text}`, expected {values}": one value as `a`, two as `a` or `b`, more as
// one of `a`, `b`, `c`.
std::string unknown_variant(std::string_view text, std::span<const std::string_view> values);
std::string expected_one_of(std::span<const std::string_view> values);

// "struct {name} with {count} elements", the expected text of a too short array form.
std::string array_form_text(std::string_view record_name, std::size_t field_count);

// The pieces joined into one text.
std::string concat(std::initializer_list<std::string_view> pieces);

// The expected text of a too long array form read from a parsed value.
inline constexpr std::string_view kFewerElements = "fewer elements in array";

}  // namespace kavri::json
