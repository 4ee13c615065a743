/*
 * Checks that parse_hex_colour reads hex colours of three, four, six and eight digits and refuses
 * other text.
 */
#include "platform/page_ops/colour.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

TEST(HexColour, ReadsEveryHexForm) {
  struct Case {
    const char* text;
    Rgba colour;
  };
  // Short forms double each digit: #fA08 gives ff, aa, 00 and 88. Without alpha digits the colour
  // is opaque, 255.
  for (const auto& [text, colour] : {
           Case{"#087d7b", {0x08, 0x7d, 0x7b, 255}},
           Case{"#0C1215", {0x0c, 0x12, 0x15, 255}},
           Case{"#0c121580", {0x0c, 0x12, 0x15, 0x80}},
           Case{"#000", {0, 0, 0, 255}},
           Case{"#fA08", {255, 0xaa, 0, 0x88}},
       }) {
    auto parsed = parse_hex_colour(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, colour) << text;
  }
}

TEST(HexColour, RefusesAnythingElseNamingTheValue) {
  // Five, seven and nine digits are among the refused lengths, and a trailing newline is not
  // trimmed.
  for (const char* text : {"", "#", "087d7b", "#087d7", "#087d7b8", "#087d7b800", "#08 d7b",
                           "#g87d7b", "teal", "rgb(1,2,3)", "#087d7b\n"}) {
    auto parsed = parse_hex_colour(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_NE(parsed.error().message.find(std::string("`") + text + "`"), std::string::npos);
  }
}

}  // namespace
}  // namespace kavri::platform
