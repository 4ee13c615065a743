// The feed engine's view of the shared Unicode helpers (base/), plus the few it alone needs.
// Lengths, cuts and counts are in Unicode scalar values, "white space" is the White_Space
// property, lower-casing is the full Unicode mapping.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/unicode_text.h"
#include "base/utf8.h"

namespace kavri::rss {

inline bool is_white_space(char32_t c) { return is_unicode_white_space(c); }
inline char32_t next_scalar(std::string_view text, std::size_t& pos) {
  return next_utf8_scalar(text, &pos);
}
using kavri::append_utf8;
using kavri::ascii_lower;
using kavri::to_lower_full;
inline std::string decode_utf8_lossy(std::string_view bytes) { return repair_utf8(bytes); }
inline std::string_view trim_white_space(std::string_view text) {
  return trim_unicode_white_space(text);
}
inline std::size_t count_scalars(std::string_view text) { return utf8_scalar_count(text); }
inline std::string_view first_scalars(std::string_view text, std::size_t count) {
  return utf8_prefix(text, count);
}

std::string_view trim_white_space_start(std::string_view text);
// Alphabetic or numeric by Unicode (letters, digits and other numbers).
bool is_alphanumeric(char32_t c);

}  // namespace kavri::rss
