// UTF-8 text helpers shared by every module: validation, lossy repair, and counting or cutting by
// Unicode scalar values and by UTF-16 code units. Validation is simdjson's vectorised validator
// (Debian libsimdjson); the rest is our own code: the rules are short and exact (WHATWG "maximal
// subpart" replacement), and no packaged library gives all of them on string_view.
//
// Every walker here stays inside its text and reads a truncated or ill-formed sequence as one
// U+FFFD per maximal subpart, the way a WHATWG decoder does: text handed back by a library (gumbo
// writes some numeric references as ill-formed bytes) or cut by a byte limit is walked safely.
// Code that steps through UTF-8 by hand uses decode_utf8_scalar or next_utf8_scalar.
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

// One scalar value read from UTF-8 text. A truncated or ill-formed sequence reads as U+FFFD with
// WELL_FORMED false; its LENGTH is its maximal subpart. LENGTH is at least 1 and never reaches past
// the end of the text.
struct Utf8Scalar {
  char32_t value;
  std::size_t length;
  bool well_formed;
};

// The scalar that starts at TEXT[INDEX]; INDEX is below TEXT.size().
Utf8Scalar decode_utf8_scalar(std::string_view text, std::size_t index);

// Decodes the scalar that starts at TEXT[*index] (below TEXT.size()) and moves *index past it.
char32_t next_utf8_scalar(std::string_view text, std::size_t* index);

// The start of the scalar that ends just before TEXT[END] (0 < END <= TEXT.size(), END a scalar
// boundary), the boundary that reading forwards from the start gives.
std::size_t previous_utf8_scalar_start(std::string_view text, std::size_t end);

// The number of scalar values in TEXT.
std::size_t utf8_scalar_count(std::string_view text);

// The longest prefix of TEXT that holds at most MAX_SCALARS scalar values.
std::string_view utf8_prefix(std::string_view text, std::size_t max_scalars);

// The length of TEXT in UTF-16 code units (what a page script's `length` gives once the text is
// decoded).
std::size_t utf16_length(std::string_view text);

}  // namespace kavri
