// Small Unicode text helpers of the feed engine. Texts are UTF-8; lengths, cuts and counts are in
// Unicode scalar values, "white space" is the White_Space property, lower-casing is the full
// Unicode mapping (ICU).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavri::rss {

bool is_white_space(char32_t c);

// Decodes the scalar at `pos` of valid UTF-8 and advances `pos` past it.
char32_t next_scalar(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// Bytes that are not well-formed UTF-8 become U+FFFD, one for each maximal ill-formed subsequence.
std::string decode_utf8_lossy(std::string_view bytes);

std::string_view trim_white_space(std::string_view text);
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);

std::size_t count_scalars(std::string_view text);
// The first `count` scalars of `text` (all of it when shorter).
std::string_view first_scalars(std::string_view text, std::size_t count);

std::string to_lower_full(std::string_view text);
std::string ascii_lower(std::string_view text);
bool is_alphanumeric(char32_t c);

}  // namespace kavri::rss
