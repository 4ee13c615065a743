/*
 * Decodes a body to UTF-8 in three steps: find a label, decode by it, then cut leading junk.
 * detect_document_charset runs them, asking find_charset_label first about the header and then
 * about the start of the body. Only a Windows-1251 label changes the decoding.
 */
#include "rss/document_charset.h"

#include <array>

#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

constexpr std::size_t kSniffBytes = 1024;

bool is_label_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Windows-1251 0x80..0xBF; 0x98 is the one unassigned byte.
constexpr std::array<char16_t, 64> kHighBlock = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool is_leading_junk(char32_t c) {
  return c <= 0x20 || c == 0x7F || c == 0xFEFF || is_white_space(c);
}

}  // namespace

// Only the first occurrence of the key counts, and "=" must follow it directly:
// charset="Windows-1251" gives windows-1251, while "charset = x" gives nothing.
std::optional<std::string> find_charset_label(std::string_view text, std::string_view key) {
  const std::string lowered = ascii_lower(text);
  const std::size_t at = lowered.find(key);
  if (at == std::string::npos) return std::nullopt;
  std::size_t pos = at + key.size();
  if (pos >= lowered.size() || lowered[pos] != '=') return std::nullopt;
  ++pos;
  if (pos < lowered.size() && (lowered[pos] == '\'' || lowered[pos] == '"')) ++pos;
  const std::size_t start = pos;
  while (pos < lowered.size() && is_label_char(static_cast<unsigned char>(lowered[pos]))) ++pos;
  if (pos == start) return std::nullopt;
  return lowered.substr(start, pos - start);
}

std::string decode_windows_1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      // The upper 64 bytes map in one run: 0xC0 becomes U+0410 and 0xFF becomes U+044F.
      append_utf8(out, 0x0410 + (b - 0xC0));
    } else {
      append_utf8(out, kHighBlock[b - 0x80]);
    }
  }
  return out;
}

std::string detect_document_charset(std::string body, std::string_view content_type) {
  // A label in the header wins even if it is an unknown one; the body is then not searched.
  auto label = find_charset_label(content_type, "charset");
  if (!label) {
    // Bytes read as Latin-1: the label characters are ASCII, and every other byte only has to
    // stop a label, so the raw bytes serve as the sniffing text.
    label = find_charset_label(std::string_view(body).substr(0, kSniffBytes), "encoding");
  }
  // The label is already lower-cased, so exact comparison is enough.
  const bool cyrillic =
      label && (*label == "cp1251" || *label == "win-1251" || *label == "windows-1251");
  // Well-formed UTF-8, the usual case, is the text already: the body's buffer is kept.
  std::string text = cyrillic              ? decode_windows_1251(body)
                     : is_valid_utf8(body) ? std::move(body)
                                           : decode_utf8_lossy(body);
  // `next` runs ahead of `pos`, so the first character worth keeping is not cut. A body of nothing
  // but junk becomes empty.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_leading_junk(next_scalar(text, next))) break;
    pos = next;
  }
  if (pos > 0) text.erase(0, pos);
  return text;
}

}  // namespace kavri::rss
