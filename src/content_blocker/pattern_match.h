// Matching of Adblock Plus address patterns: '*' for any text, '^' for a separator or the end of
// the address, with the start, end and host-name anchors handled by the caller's flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavri::content_blocker {

// A separator is anything but a letter, a digit or one of "_-.%" (bytes beyond ASCII are kept as
// letters, since browsers percent-encode them).
inline bool is_separator(unsigned char c) {
  if (c >= 0x80) return false;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
  return c != '_' && c != '-' && c != '.' && c != '%';
}

// `text` is the address (lower-cased unless the rule is case-sensitive); the host lies in
// [host_begin, host_end). `flags` are rule_flags anchors.
bool pattern_matches(std::string_view pattern, uint16_t flags, std::string_view text,
                     size_t host_begin, size_t host_end);

}  // namespace kavri::content_blocker
