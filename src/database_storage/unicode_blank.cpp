/*
 * Decodes the text one UTF-8 character at a time and gives up at the first one that is not white
 * space.
 */
#include "database_storage/unicode_blank.h"

#include <cstdint>

namespace kavri::storage {
namespace {

bool is_white_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

}  // namespace

bool is_blank_text(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length. For example, E3 80 80 takes three bytes and decodes to
    // 0x3000, the ideographic space.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // A sequence cut off by the end of the text counts as not blank, and its absent bytes are
    // never read.
    if (i + length > utf8.size()) return false;
    std::uint32_t c = length == 1   ? lead
                      : length == 2 ? lead & 0x1f
                      : length == 3 ? lead & 0x0f
                                    : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    }
    if (!is_white_space(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace kavri::storage
