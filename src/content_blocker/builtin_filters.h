// The conservative filter set compiled into KAVRI, always loaded before any downloaded list.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavri::content_blocker {

// Starts with a line feed so that it begins on a line of its own wherever it is appended: a header
// comment, then 23 "||domain^$third-party" rules in alphabetical order (fourteen advertising
// networks, seven analytics and audience-measurement services, two recommendation networks).
extern const std::string_view kBuiltinFilters;

inline constexpr std::string_view kBuiltinFilterName = "_kavri built-in filter";

}  // namespace kavri::content_blocker
