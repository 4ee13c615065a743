// The few UTF-8 operations the parser and the host rules need.
#pragma once

#include <string>
#include <string_view>

namespace kavri::url::detail {

bool is_ascii(std::string_view text);
bool is_valid_utf8(std::string_view text);
// Each maximal ill-formed subsequence becomes U+FFFD, as a UTF-8 decoder without BOM does.
std::string repair_utf8(std::string_view text);
// Removes the characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view text);
// Full Unicode lower-case mapping (root locale); ill-formed bytes are kept as they are.
std::string to_lower_full(std::string_view text);

}  // namespace kavri::url::detail
