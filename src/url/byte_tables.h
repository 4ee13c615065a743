// Byte classes for the parser's single-pass scans: each scan copies bytes, encodes those of its
// set and stops at the bytes that end its component.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "url/percent_encode.h"

namespace kavri::url::detail {

inline constexpr std::uint8_t kEncodeByte = 1;
inline constexpr std::uint8_t kStopByte = 2;

using ByteTable = std::array<std::uint8_t, 256>;

constexpr ByteTable make_byte_table(const EncodeSet& set, std::string_view stops) {
  ByteTable table{};
  for (int c = 0; c < 256; ++c) {
    if (set.contains(static_cast<unsigned char>(c))) table[c] = kEncodeByte;
  }
  for (char c : stops) table[static_cast<unsigned char>(c)] = kStopByte;
  return table;
}

inline constexpr ByteTable kSpecialPathBytes = make_byte_table(encode_set::kPath, "/\\?#");
inline constexpr ByteTable kPathBytes = make_byte_table(encode_set::kPath, "/?#");
inline constexpr ByteTable kSpecialQueryBytes = make_byte_table(encode_set::kSpecialQuery, "#");
inline constexpr ByteTable kQueryBytes = make_byte_table(encode_set::kQuery, "#");

// The authority ends at its stop bytes; kEncodeByte marks "@" there.
inline constexpr ByteTable kSpecialAuthorityBytes = make_byte_table(EncodeSet().with("@"), "/\\?#");
inline constexpr ByteTable kAuthorityBytes = make_byte_table(EncodeSet().with("@"), "/?#");

// Appends TEXT from P on, encoding the bytes of TABLE's set, up to the first stop byte; returns
// the position of that byte (or the size of TEXT).
inline std::size_t append_encoded_until(std::string& out, std::string_view text, std::size_t p,
                                        const ByteTable& table) {
  const std::size_t n = text.size();
  std::size_t run = p;
  while (true) {
    while (p < n && table[static_cast<unsigned char>(text[p])] == 0) ++p;
    if (p == n || table[static_cast<unsigned char>(text[p])] == kStopByte) break;
    auto c = static_cast<unsigned char>(text[p]);
    out.append(text.data() + run, p - run);
    const char escaped[3] = {'%', kUpperHexDigits[c >> 4], kUpperHexDigits[c & 15]};
    out.append(escaped, 3);
    run = ++p;
  }
  out.append(text.data() + run, p - run);
  return p;
}

}  // namespace kavri::url::detail
