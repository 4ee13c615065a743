/*
 * Folds only A to Z, byte by byte, so the locale and non-ASCII bytes play no part.
 */
#include "media/text_helpers.h"

namespace kavri::media {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace kavri::media
