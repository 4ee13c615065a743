#include "base/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri {
namespace {

TEST(UnicodeText, WhiteSpaceIsExactlyTheUnicodeSet) {
  const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : spaces)
    EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
  // Near misses: zero-width space, byte-order mark, separators without the property.
  const char32_t others[] = {0x08,   0x0E,   0x1F,   'a',    0x84,   0x86,  0x200B,
                             0x2027, 0x202A, 0x205E, 0x3001, 0xFEFF, 0x180E};
  for (const char32_t c : others)
    EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(UnicodeText, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n News \n", "News"},
      {"\xE3\x80\x80\xC2\xA0News\xE2\x80\xA8", "News"},  // ideographic space, NBSP, line sep.
      {"\xE2\x80\x8BNews", "\xE2\x80\x8BNews"},          // zero-width space is kept
      {"a b", "a b"},
      {"\xC2\x85x\xC2\x85", "x"},
      // Cut or ill-formed sequences are no white space, and are read within the text.
      {" \xE2", "\xE2"},
      {"\xE2\x80 ", "\xE2\x80"},
      {" \x80\xE3\x80\x80", "\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_white_space(c.in), c.out) << c.in;
  EXPECT_TRUE(is_blank(" \xE2\x80\x83 "));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(UnicodeText, LowerCasesByTheFullMapping) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"News", "news"},
      {"\xD0\x9D\xD0\x9E\xD0\x92\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x98",
       "\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8"},              // НОВОСТИ
      {"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0"},  // Ёлка
      {"\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82"},  // full-width ＡＢ
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
       "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},      // ΟΔΟΣ: final sigma
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},  // ΣΑ: sigma not at the end
      {"\xC4\xB0", "i\xCC\x87"},                 // İ becomes two characters
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kavri
