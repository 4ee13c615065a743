// Decoding one argument of a command from the parsed arguments object, with the texts the page
// receives: "invalid args `{key}` for command `{command}`: {reason}", where the reason is
// "command {command} missing required key {key}" for an absent key of a required kind, or the
// kind's own reading error. An absent key or null of an optional kind gives no value.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/kinds.h"
#include "json/value.h"

namespace kavri::json {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);
std::string missing_required_key(std::string_view command, std::string_view key);

// ARGUMENTS is given up when passed as an rvalue: the argument's texts move into the result.
template <typename K, typename Arguments>
requires std::same_as<std::remove_cvref_t<Arguments>, Value> Result<typename K::Type>
decode_argument(Arguments&& arguments, std::string_view command, std::string_view key) {
  typename K::Type out{};
  auto* value = arguments.find(key);
  if (value == nullptr) {
    if constexpr (kind::kIsOptional<K>) {
      return out;
    } else {
      return make_error(invalid_args(key, command, missing_required_key(command, key)));
    }
  }
  std::string error;
  bool ok;
  if constexpr (std::is_const_v<std::remove_reference_t<Arguments>> ||
                std::is_lvalue_reference_v<Arguments>) {
    ok = K::from_value(*value, out, error);
  } else {
    ok = detail::take_or_copy<K>(*value, out, error);
  }
  if (!ok) return make_error(invalid_args(key, command, error));
  return out;
}

}  // namespace kavri::json
