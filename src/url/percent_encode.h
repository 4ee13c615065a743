// Percent-encoding with the encode sets of the URL Standard, percent-decoding, and the
// application/x-www-form-urlencoded serializer and parser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavri::url {

// A set of bytes to percent-encode; bytes 0x80 and up are in every set, so UTF-8 text is
// encoded byte by byte.
class EncodeSet {
 public:
  constexpr EncodeSet() = default;
  constexpr bool contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  constexpr EncodeSet with(std::string_view extra) const {
    EncodeSet s = *this;
    for (char c : extra) s.add(static_cast<unsigned char>(c));
    return s;
  }
  static constexpr EncodeSet c0_control() {
    EncodeSet s;
    for (int c = 0; c < 0x20; ++c) s.add(static_cast<unsigned char>(c));
    for (int c = 0x7F; c < 0x100; ++c) s.add(static_cast<unsigned char>(c));
    return s;
  }

 private:
  constexpr void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  std::array<std::uint64_t, 4> bits_{};
};

namespace encode_set {
inline constexpr EncodeSet kC0Control = EncodeSet::c0_control();
inline constexpr EncodeSet kFragment = kC0Control.with(" \"<>`");
inline constexpr EncodeSet kQuery = kC0Control.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuery = kQuery.with("'");
inline constexpr EncodeSet kPath = kQuery.with("?^`{}");
inline constexpr EncodeSet kUserinfo = kPath.with("/:;=@[\\]|");
inline constexpr EncodeSet kComponent = kUserinfo.with("$%&+,");
inline constexpr EncodeSet kFormUrlencoded = kComponent.with("!'()~");
}  // namespace encode_set

// Appends TEXT to OUT with every byte of SET written as "%XX" (upper-case hexadecimal).
void append_percent_encoded(std::string& out, std::string_view text, const EncodeSet& set);
std::string percent_encode(std::string_view text, const EncodeSet& set);

// Replaces each "%XX" (two hexadecimal digits) by its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// The application/x-www-form-urlencoded serializer: "name=value" pairs joined by "&", each side
// encoded with the form set and spaces written as "+".
std::string serialize_form_urlencoded(
    const std::vector<std::pair<std::string, std::string>>& pairs);
void append_form_urlencoded(std::string& out, std::string_view text);

// The matching parser: splits on "&", drops empty pieces, "+" reads as a space, then
// percent-decodes; invalid UTF-8 becomes U+FFFD.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text);

}  // namespace kavri::url
