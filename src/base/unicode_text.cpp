#include "base/unicode_text.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include "base/utf8.h"

namespace kavri {

bool is_unicode_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_scalars(std::string_view text, bool (*trimmed)(char32_t)) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!trimmed(next_utf8_scalar(text, &next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_utf8_scalar_start(text, end);
    std::size_t next = start;
    if (!trimmed(next_utf8_scalar(text, &next))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view trim_unicode_white_space(std::string_view text) {
  return trim_scalars(text, is_unicode_white_space);
}

bool is_blank(std::string_view text) {
  // Forwards only: a text that is not blank is known at its first other character, and its end,
  // in another line of memory for a long text, is never read.
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_unicode_white_space(next_utf8_scalar(text, &i))) return false;
  }
  return true;
}

LowerCaser::LowerCaser() {
  UErrorCode status = U_ZERO_ERROR;
  map_ = ucasemap_open("", 0, &status);
  if (U_FAILURE(status)) map_ = nullptr;
}

LowerCaser::~LowerCaser() {
  if (map_ != nullptr) ucasemap_close(static_cast<UCaseMap*>(map_));
}

void LowerCaser::lower(std::string_view text, std::string& out) {
  if (map_ == nullptr) {
    out.assign(text);
    return;
  }
  out.resize(text.size() + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(static_cast<const UCaseMap*>(map_), out.data(),
                                                static_cast<int32_t>(out.size()), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) break;
    out.resize(static_cast<std::size_t>(length));
    return;
  }
  // ICU refuses only on allocation failure or an unusable case map; keep the text as it is
  // rather than lose it.
  out.assign(text);
}

std::string to_lower_full(std::string_view text) {
  LowerCaser caser;
  std::string out;
  caser.lower(text, out);
  return out;
}

}  // namespace kavri
