// The few UTF-8 operations the parser and the host rules need.
#pragma once

#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::url::detail {

// Rewrites TEXT one code point at a time: MAP is given each code point (a negative value for an
// ill-formed sequence) and answers the code point to write in its place, or a negative value to
// drop it. Code points it keeps are copied as they were.
template <typename Map>
std::string map_code_points(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    const UChar32 mapped = map(c);
    if (mapped == c && c >= 0) {
      out.append(text.data() + start, static_cast<std::size_t>(i - start));
    } else if (mapped >= 0) {
      char buffer[4];
      int32_t n = 0;
      U8_APPEND_UNSAFE(buffer, n, mapped);
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return out;
}

bool is_ascii(std::string_view text);
bool is_valid_utf8(std::string_view text);
// Each maximal ill-formed subsequence becomes U+FFFD, as a UTF-8 decoder without BOM does.
std::string repair_utf8(std::string_view text);
// Removes the characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view text);
// Full Unicode lower-case mapping (root locale); ill-formed bytes are kept as they are.
std::string to_lower_full(std::string_view text);

}  // namespace kavri::url::detail
