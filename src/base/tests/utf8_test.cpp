/*
 * Checks the UTF-8 helpers against hand-written byte strings, through validation and repair,
 * counting and cutting, encoding and decoding, and walking ill-formed text. Expected values are
 * spelled out as bytes or scalars, then the helpers are compared with one another: repaired text
 * must validate, the backward walk must find the boundaries of the forward one, and decoding then
 * encoding again must equal repair. The cases are independent and share no state.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri {
namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::string repaired;
};

TEST(Utf8, ValidatesAndRepairsByMaximalSubpart) {
  // The three bytes of U+FFFD itself, so one bad byte can make the repaired text longer than the
  // input.
  const std::string fffd = "\xEF\xBF\xBD";
  // In E0 80 AF the second byte is below the A0 that E0 requires, so the subpart is E0 alone and
  // the other two bytes are strays: three replacements. E2 82 is a correct beginning that merely
  // ends early, so it gives one.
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
  // The scalars take 1, 2, 3, 4 and 1 bytes, 11 in all; only the four-byte one needs two UTF-16
  // units, hence 5 scalars but 6 units.
  const std::string text = "a\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a Я € 😀 z
  EXPECT_EQ(utf8_scalar_count(text), 5u);
  EXPECT_EQ(utf16_length(text), 6u);
  EXPECT_EQ(utf8_prefix(text, 0), "");
  EXPECT_EQ(utf8_prefix(text, 2), "a\xD0\xAF");
  EXPECT_EQ(utf8_prefix(text, 4), "a\xD0\xAF\xE2\x82\xAC\xF0\x9F\x98\x80");
  // A limit of 5 is below the 11 bytes, so this walks to the end; the limit of 50 returns early by
  // the size check.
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

// Text that is cut short or ill-formed: every walker stays inside the text and reads each maximal
// subpart as one U+FFFD, as repair_utf8 does.
TEST(Utf8, WalksTruncatedAndIllFormedTextWithinItsEnd) {
  struct Case {
    std::string bytes;
    std::vector<char32_t> scalars;
  };
  const char32_t r = 0xFFFD;
  const Case cases[] = {
      {"\xEE", {r}},  // what gumbo makes of "&#x80EEEEEE": a lone lead byte
      {"a\xEE", {U'a', r}},
      {"\xE2\x82", {r}},
      {"\xF0\x9F\x98", {r}},
      {"\xF0\x9F\x98z", {r, U'z'}},
      {"\x80\x80", {r, r}},
      {"\xC3\xA9\x80", {U'\u00E9', r}},
      {"\xE0\x80\xAF", {r, r, r}},
      {"\xED\xA0\x80", {r, r, r}},
      {"\xF4\x90\x80\x80", {r, r, r, r}},
      {"\xFF\xF0\x9F\x98\x80", {r, U'\U0001F600'}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the ill-formed bytes, which keeps the failure message readable.
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    // Forwards: every step ends inside the text.
    std::vector<char32_t> forwards;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < c.bytes.size();) {
      starts.push_back(i);
      forwards.push_back(next_utf8_scalar(c.bytes, &i));
      // Fatal on purpose: an index past the end would make the later checks meaningless.
      ASSERT_LE(i, c.bytes.size());
    }
    EXPECT_EQ(forwards, c.scalars);
    // Backwards: the same boundaries.
    std::vector<std::size_t> back;
    for (std::size_t end = c.bytes.size(); end > 0;) {
      // Each start found becomes the next end, and inserting at the front restores reading order.
      end = previous_utf8_scalar_start(c.bytes, end);
      back.insert(back.begin(), end);
    }
    EXPECT_EQ(back, starts);
    EXPECT_EQ(utf8_scalar_count(c.bytes), c.scalars.size());
    // One scalar fewer than the total must cut exactly where the last one starts. No case is
    // empty, so the subtraction cannot wrap and starts has a last element.
    EXPECT_EQ(utf8_prefix(c.bytes, c.scalars.size() - 1), c.bytes.substr(0, starts.back()));
    std::size_t units = 0;
    for (const char32_t scalar : c.scalars) units += scalar >= 0x10000 ? 2 : 1;
    EXPECT_EQ(utf16_length(c.bytes), units);
    std::string decoded;
    for (const char32_t scalar : c.scalars) append_utf8(decoded, scalar);
    EXPECT_EQ(decoded, repair_utf8(c.bytes));
  }
}

}  // namespace
}  // namespace kavri
