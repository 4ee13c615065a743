/*
 * Trims leading white space scalar by scalar and classifies letters and numbers, asking ICU only
 * beyond ASCII.
 */
#include "rss/unicode_text.h"

#include <unicode/uchar.h>

namespace kavri::rss {

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    // `next` has already moved past this scalar; `pos` stays before it, so the result keeps it.
    if (!is_white_space(next_scalar(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  // Numbers that are not Alphabetic still count, such as U+00BD (one half), an other number.
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace kavri::rss
