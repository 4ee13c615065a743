#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string repaired;
};

TEST(Utf8, ValidatesAndRepairsByMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  const Utf8Case cases[] = {
      {"", true, ""},
      {"plain ascii text", true, "plain ascii text"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", true, "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
      {"a\x80z", false, "a" + fffd + "z"},
      {"\xC0\xAF", false, fffd + fffd},                        // overlong
      {"\xE0\x80\xAF", false, fffd + fffd + fffd},             // overlong three-byte form
      {"\xED\xA0\x80", false, fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xE2\x82", false, fffd},                               // truncated: one maximal subpart
      {"\xF0\x9F\x98", false, fffd},
      {"\xF0\x9F\x98z", false, fffd + "z"},
      {"\xFF", false, fffd},
      {std::string("nul\0inside", 10), true, std::string("nul\0inside", 10)},
      {"0123456789abcdef\x80", false, "0123456789abcdef" + fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(repair_utf8(c.bytes), c.repaired) << c.bytes;
    EXPECT_TRUE(is_valid_utf8(repair_utf8(c.bytes)));
  }
}

TEST(Utf8, CountsAndCutsScalarsAndUtf16Units) {
  const std::string text = "a\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a Я € 😀 z
  EXPECT_EQ(utf8_scalar_count(text), 5u);
  EXPECT_EQ(utf16_length(text), 6u);
  EXPECT_EQ(utf8_prefix(text, 0), "");
  EXPECT_EQ(utf8_prefix(text, 2), "a\xD0\xAF");
  EXPECT_EQ(utf8_prefix(text, 4), "a\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_prefix(text, 5), text);
  EXPECT_EQ(utf8_prefix(text, 50), text);
}

TEST(Utf8, EncodesAndDecodesScalars) {
  for (const char32_t c :
       {U'\0', U'A', U'\u00E9', U'\u20AC', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
    std::string out;
    append_utf8(out, c);
    EXPECT_TRUE(is_valid_utf8(out));
    std::size_t index = 0;
    EXPECT_EQ(next_utf8_scalar(out, &index), c);
    EXPECT_EQ(index, out.size());
  }
}

}  // namespace
}  // namespace kavri
