#include "base/utf8.h"

#include <simdjson.h>

#include <cstdint>

namespace kavri {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The length of the well-formed sequence that starts at TEXT[I], or 0 when the bytes there are
// ill-formed; *SUBPART receives the length of the maximal ill-formed subpart in that case.
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t* subpart) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const std::size_t left = text.size() - i;
  *subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (k >= left) return 0;
    const unsigned char next = byte(i + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (next < lo || next > hi) return 0;
    *subpart = k + 1;
  }
  return need;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  // simdjson's validator checks many bytes at a time with the widest vectors the processor has
  // (chosen when the program runs), several times faster than a byte loop on non-ASCII text.
  return simdjson::validate_utf8(text.data(), text.size());
}

std::string repair_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t subpart;
    const std::size_t length = sequence_length(text, i, &subpart);
    if (length == 0) {
      append_utf8(out, kReplacementCharacter);
      i += subpart;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

Utf8Scalar decode_utf8_scalar(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t subpart;
  const std::size_t length = sequence_length(text, index, &subpart);
  if (length == 0) return {kReplacementCharacter, subpart, false};
  char32_t value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    value = (value << 6) | (static_cast<unsigned char>(text[index + k]) & 0x3F);
  }
  return {value, length, true};
}

char32_t next_utf8_scalar(std::string_view text, std::size_t* index) {
  const Utf8Scalar scalar = decode_utf8_scalar(text, *index);
  *index += scalar.length;
  return scalar.value;
}

std::size_t previous_utf8_scalar_start(std::string_view text, std::size_t end) {
  // A sequence is at most four bytes long: its lead is at most three continuation bytes back. The
  // bytes before END are that lead's sequence only when reading forwards from the lead ends at
  // END; otherwise the last byte is a stray continuation byte, a sequence of its own.
  const std::size_t floor = end >= 4 ? end - 4 : 0;
  std::size_t start = end - 1;
  while (start > floor && is_continuation(text[start])) --start;
  if (start + decode_utf8_scalar(text, start).length == end) return start;
  return end - 1;
}

std::size_t utf8_scalar_count(std::string_view text) {
  std::size_t count = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++count) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
    } else if (byte >= 0xC2 && byte <= 0xDF && i + 1 < n && is_continuation(text[i + 1])) {
      i += 2;  // a well-formed two-byte sequence, the common case beyond ASCII
    } else {
      i += decode_utf8_scalar(text, i).length;
    }
  }
  return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_scalars) {
  if (text.size() <= max_scalars) return text;  // no more scalars than bytes
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < max_scalars; ++seen) {
    const auto byte = static_cast<unsigned char>(text[i]);
    i += byte < 0x80 ? 1 : decode_utf8_scalar(text, i).length;
  }
  return text.substr(0, i);
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Scalar scalar = decode_utf8_scalar(text, i);
    units += scalar.value >= 0x10000 ? 2 : 1;
    i += scalar.length;
  }
  return units;
}

}  // namespace kavri
