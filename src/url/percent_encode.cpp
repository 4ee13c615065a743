/*
 * Encoding copies unescaped stretches in bulk and writes "%XX" in between, while decoding goes
 * byte by byte and keeps malformed escapes as text. The form serializer builds on the form
 * encoder, which differs from the general one in turning a space into "+". The form parser undoes
 * these steps in reverse order and finishes by repairing the UTF-8. The append functions add to
 * what the output string already holds.
 */
#include "url/percent_encode.h"

#include "base/hex.h"
#include "base/utf8.h"

namespace kavri::url {
void append_percent_encoded(std::string& out, std::string_view text, const EncodeSet& set) {
  // Start of the bytes not yet copied; everything before it is already in out, as it was or
  // escaped.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed, and a negative value would spoil both the set lookup and the shift
    // by 4 below.
    auto c = static_cast<unsigned char>(text[i]);
    if (!set.contains(c)) continue;
    out.append(text.data() + run, i - run);
    const char escaped[3] = {'%', kUpperHexDigits[c >> 4], kUpperHexDigits[c & 15]};
    out.append(escaped, 3);
    run = i + 1;
  }
  // Copies what follows the last escape; this adds nothing when the final byte was itself escaped.
  out.append(text.data() + run, text.size() - run);
}

std::string percent_encode(std::string_view text, const EncodeSet& set) {
  std::string out;
  out.reserve(text.size());
  append_percent_encoded(out, text, set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the very end is kept as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_digit_value(text[i + 1]);
      int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // With the loop's own step this passes the whole escape, so output is never decoded again:
        // "%2541" gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

void append_form_urlencoded(std::string& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Tested before the set, which also contains the space and would give "%20". "a b&c" becomes
    // "a+b%26c".
    if (c == ' ') {
      out.append(text.data() + run, i - run);
      out.push_back('+');
      run = i + 1;
    } else if (encode_set::kFormUrlencoded.contains(c)) {
      out.append(text.data() + run, i - run);
      const char escaped[3] = {'%', kUpperHexDigits[c >> 4], kUpperHexDigits[c & 15]};
      out.append(escaped, 3);
      run = i + 1;
    }
  }
  out.append(text.data() + run, text.size() - run);
}

std::string serialize_form_urlencoded(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair writes at least its "=", so out is empty only before the first pair, even when
    // names and values are empty.
    if (!out.empty()) out.push_back('&');
    append_form_urlencoded(out, name);
    out.push_back('=');
    append_form_urlencoded(out, value);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // "+" must be replaced before percent-decoding, or a "+" written as "%2B" would turn into a
  // space too.
  auto decode = [](std::string_view piece) {
    std::string plus_as_space(piece);
    for (char& c : plus_as_space) {
      if (c == '+') c = ' ';
    }
    return repair_utf8(percent_decode(plus_as_space));
  };
  std::size_t start = 0;
  // Reaching start == size is allowed: after "a&" it yields one last empty piece, which is
  // dropped.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      // Only the first "=" splits, so "a=b=c" gives "a" and "b=c"; without one the whole piece is
      // the name and the value is empty.
      std::size_t equals = piece.find('=');
      std::string_view name = piece.substr(0, equals);
      std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
      pairs.emplace_back(decode(name), decode(value));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace kavri::url
