/*
 * Checks the text that doubles, integers, strings and whole values are written as, in compact and
 * pretty layout. Where it matters, the text is parsed again, so the writer and the parser must
 * agree with each other and not just with the expected literals. Strings are written in two ways,
 * appended to a std::string and placed into a buffer of exact size, and the two must give the same
 * bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"

namespace kavri::json {
namespace {

TEST(Writer, WritesNumbersInTheShortestRoundTripForm) {
  struct Case {
    double number;
    const char* text;
  };
  // Fixes where the form changes: 1e15 is still written in plain digits and 1e16 with an exponent;
  // 0.00001 stays plain while 9.99e-6 does not. Whole numbers keep ".0", so they read back as
  // doubles and not as integers.
  const Case cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1250000.0, "1250000.0"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {2.5e20, "2.5e+20"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {0.000012345, "0.000012345"},
      {9.99e-6, "9.99e-6"},
      {1.2345e-6, "1.2345e-6"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_double(c.number), c.text);
    // NaN and the infinities are written as null, which has no number to read back.
    if (!std::isfinite(c.number)) continue;
    // What is written reads back as the same double.
    auto back = parse_value(c.text);
    ASSERT_TRUE(back.ok()) << c.text;
    EXPECT_EQ(back->number_as_double(), c.number) << c.text;
    // -0.0 == 0.0 holds, so the comparison above would miss a lost sign.
    EXPECT_EQ(std::signbit(back->number_as_double()), std::signbit(c.number)) << c.text;
  }
}

TEST(Writer, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  std::string all;
  for (int c = 0; c < 0x20; ++c) all.push_back(static_cast<char>(c));
  // None of these but the quote and the backslash may change: the slash, DEL, a two-byte character
  // and U+2028 pass through as they are.
  all += "\"\\/\x7F\xC3\xA9\xE2\x80\xA8";
  std::string out;
  append_string(out, all);
  EXPECT_EQ(out,
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
            "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
            "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\\\"\\\\/\x7F\xC3\xA9\xE2\x80\xA8\"");
  auto back = parse_value(out);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->as_string(), all);
}

// The in-place form writes what append_string appends, also when the text lies in the same buffer
// as closely behind the written form as its growth allows.
TEST(Writer, WritesStringsInPlaceAsAppendStringDoes) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
  const std::string texts[] = {
      "",         "plain text",   "\"",       "\n\n\x01",
      "tail\x1f", "\\mid\\dle\\", every_byte, every_byte + every_byte + "ends plainly"};
  for (const std::string& text : texts) {
    std::string want;
    append_string(want, text);
    // escaped_size leaves out the two surrounding quotes.
    ASSERT_EQ(escaped_size(text) + 2, want.size());

    // The exact size and the filler make a byte too few or a wrong end pointer show up.
    std::string apart(want.size(), '?');
    EXPECT_EQ(write_string_at(apart.data(), text), apart.data() + apart.size());
    EXPECT_EQ(apart, want);

    // The text at the very end of the buffer, so the form ends exactly where the text does.
    std::string shared(want.size(), '?');
    // For the text of one quote the form takes 4 bytes and the text sits at index 3, so writing
    // from the front must not reach a text byte before it is read.
    const std::size_t from = shared.size() - text.size();
    shared.replace(from, text.size(), text);
    char* end = write_string_at(shared.data(), std::string_view(shared).substr(from));
    EXPECT_EQ(end, shared.data() + shared.size());
    EXPECT_EQ(shared, want);
  }
}

TEST(Writer, LaysOutCompactAndPretty) {
  const auto value = parse_value(
      R"({"version":1,"paths":["/a","/b"],"empty":[],"none":{},"n":{"x":-1,"y":null}})");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(to_json_text(*value),
            R"({"empty":[],"n":{"x":-1,"y":null},"none":{},"paths":["/a","/b"],"version":1})");
  EXPECT_EQ(to_json_text(*value, Layout::kPretty),
            "{\n"
            "  \"empty\": [],\n"
            "  \"n\": {\n"
            "    \"x\": -1,\n"
            "    \"y\": null\n"
            "  },\n"
            "  \"none\": {},\n"
            "  \"paths\": [\n"
            "    \"/a\",\n"
            "    \"/b\"\n"
            "  ],\n"
            "  \"version\": 1\n"
            "}");
  EXPECT_EQ(to_json_text(Value::empty_array(), Layout::kPretty), "[]");
  EXPECT_EQ(to_json_text(Value("x"), Layout::kPretty), "\"x\"");
}

TEST(Writer, WritesIntegersInDecimal) {
  std::string out;
  Writer writer(out);
  writer.begin_array();
  // The magnitude of INT64_MIN does not fit in int64_t, so simple negation before printing would
  // overflow.
  writer.int_value(INT64_MIN);
  writer.int_value(-1);
  writer.uint_value(UINT64_MAX);
  writer.uint_value(0);
  writer.end_array();
  EXPECT_EQ(out, "[-9223372036854775808,-1,18446744073709551615,0]");
}

}  // namespace
}  // namespace kavri::json
