/*
 * Decodes the text once from front to back and gives up at the first sequence that is not UTF-8,
 * so an empty text is valid.
 */
#include "state_store/utf8_check.h"

#include <cstdint>
#include <cstring>

namespace kavri::sqlite {

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    // Eight ASCII bytes at a time: most library text is ASCII.
    if (end - p >= 8) {
      std::uint64_t block;
      std::memcpy(&block, p, 8);
      if ((block & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int length;
    std::uint32_t min;
    std::uint32_t value;
    if ((c & 0xe0) == 0xc0) {
      length = 2, min = 0x80, value = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      length = 3, min = 0x800, value = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      length = 4, min = 0x10000, value = c & 0x07;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end is refused
    // without reading past it.
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xc0) != 0x80) return false;
      value = (value << 6) | (p[i] & 0x3f);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, so they are refused as
    // overlong.
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return false;
    p += length;
  }
  return true;
}

}  // namespace kavri::sqlite
