// The rule count of a filter-list text: one function for the lists when they are written and when
// they are checked again at loading, so the two can never disagree.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavri::content_blocker {

// Lines (split at line feeds, a closing carriage return dropped) that, trimmed of Unicode white
// space, are not empty and begin with neither "!" nor "[". A line count, not the number of rules
// the engine accepts.
uint64_t count_filter_rules(std::string_view text);

}  // namespace kavri::content_blocker
