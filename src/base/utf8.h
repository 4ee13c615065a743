// UTF-8 text helpers shared by every module: validation, lossy repair, and counting or cutting by
// Unicode scalar values and by UTF-16 code units. Our own code: the rules are short and exact
// (WHATWG "maximal subpart" replacement), and no packaged library gives all of them on string_view.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavri {

// True when TEXT is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// TEXT with every ill-formed sequence replaced by U+FFFD, one replacement per maximal subpart
// (the same result as a WHATWG decoder). Valid text is returned unchanged.
std::string repair_utf8(std::string_view text);

// Appends the UTF-8 form of CODE_POINT (a scalar value) to OUT.
void append_utf8(std::string& out, char32_t code_point);

// The number of Unicode scalar values in valid UTF-8 TEXT.
std::size_t utf8_scalar_count(std::string_view text);

// The longest prefix of valid UTF-8 TEXT that holds at most MAX_SCALARS scalar values.
std::string_view utf8_prefix(std::string_view text, std::size_t max_scalars);

// The length of valid UTF-8 TEXT in UTF-16 code units (what a page script's `length` gives).
std::size_t utf16_length(std::string_view text);

// Decodes the scalar value that starts at TEXT[*index] of valid UTF-8 text and moves *index past
// it.
char32_t next_utf8_scalar(std::string_view text, std::size_t* index);

}  // namespace kavri
