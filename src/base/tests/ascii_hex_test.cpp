// The ASCII classes must hold for ASCII alone, whatever the locale says of the other bytes, and
// the hexadecimal digits must read back what they wrote.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "base/ascii.h"
#include "base/hex.h"

namespace kavri {
namespace {

TEST(Ascii, NoByteAboveAsciiIsALetterOrDigitEvenUnderASingleByteLocale) {
  // Latin-1 locales call 0xC0..0xFF letters; the grammars that use these helpers must not.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_CTYPE, "en_US.ISO-8859-1");
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char c = static_cast<char>(byte);
    EXPECT_FALSE(is_ascii_alpha(c) || is_ascii_digit(c) || is_ascii_hex_digit(c)) << byte;
    EXPECT_EQ(to_ascii_lower(c), c) << byte;
    EXPECT_EQ(to_ascii_upper(c), c) << byte;
    EXPECT_EQ(hex_digit_value(c), -1) << byte;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Ascii, CaseFoldingTouchesOnlyLetters) {
  EXPECT_EQ(ascii_lower("Content-TYPE: Ärger 7@[`{"), "content-type: Ärger 7@[`{");
  EXPECT_TRUE(equals_ignoring_ascii_case("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equals_ignoring_ascii_case("Content-Length", "Content-Lengths"));
  // '@' and '`' sit just below 'A' and 'a', '[' and '{' just above 'Z' and 'z'.
  EXPECT_FALSE(equals_ignoring_ascii_case("@[", "`{"));
}

TEST(Hex, EveryByteReadsBackFromItsDigitsInEitherCase) {
  for (int byte = 0; byte <= 0xFF; ++byte) {
    for (const char* digits : {kLowerHexDigits, kUpperHexDigits}) {
      std::string text;
      append_hex_byte(text, static_cast<unsigned char>(byte), digits);
      ASSERT_EQ(text.size(), 2u);
      EXPECT_TRUE(is_ascii_hex_digit(text[0]) && is_ascii_hex_digit(text[1])) << text;
      EXPECT_EQ(hex_digit_value(text[0]) * 16 + hex_digit_value(text[1]), byte) << text;
    }
  }
  EXPECT_EQ(hex_digit_value('g'), -1);
  EXPECT_EQ(hex_digit_value('/'), -1);
  EXPECT_EQ(hex_digit_value(':'), -1);
}

}  // namespace
}  // namespace kavri
