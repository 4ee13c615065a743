// Decoding one argument of a command from the parsed arguments object, with the texts the page
// receives: "invalid args `{key}` for command `{command}`: {reason}", where the reason is
// "command {command} missing required key {key}" for an absent key of a required kind, or the
// kind's own reading error. An absent key or null of an optional kind gives no value.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/kinds.h"
#include "json/value.h"

namespace kavri::json {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);
std::string missing_required_key(std::string_view command, std::string_view key);

template <typename K>
Result<typename K::Type> decode_argument(const Value& arguments, std::string_view command,
                                         std::string_view key) {
  typename K::Type out{};
  const Value* value = arguments.find(key);
  if (value == nullptr) {
    if constexpr (kind::kIsOptional<K>) {
      return out;
    } else {
      return make_error(invalid_args(key, command, missing_required_key(command, key)));
    }
  }
  std::string error;
  if (!K::from_value(*value, out, error)) return make_error(invalid_args(key, command, error));
  return out;
}

}  // namespace kavri::json
