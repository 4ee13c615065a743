// The two records read from text, the rule counter and the RFC 3339 times of the metadata.
#include <gtest/gtest.h>

#include "content_blocker/article_web_message.h"
#include "content_blocker/filter_metadata.h"
#include "content_blocker/rule_counter.h"

namespace kavri::content_blocker {
namespace {

// Checks the small text readers beside the engine, each by itself. The metadata is written,
// compared character by character and read back, then a table of bad inputs pins the error texts.
// The web message reader is held to the same habits: an object or an array by position, with
// similar messages on failure. The last test counts the rule lines of a filter list. The error
// texts are compared by their opening words, so changing a message breaks these tests.
TEST(FilterMetadataJson, ReadsBothFormsAndWritesThePrettyForm) {
  FilterMetadata metadata;
  metadata.updated_at = "2026-03-01T10:00:00.250+00:00";
  metadata.rule_count = 12;
  metadata.byte_count = 345;
  metadata.filter_names = {"A \"quoted\" list", "B"};
  std::string text = filter_metadata_to_json(metadata);
  // The whole text is fixed: key order, two-space indent, escaped quotes and no newline at the
  // end.
  EXPECT_EQ(text,
            "{\n  \"updatedAt\": \"2026-03-01T10:00:00.250+00:00\",\n  \"ruleCount\": 12,\n"
            "  \"byteCount\": 345,\n  \"filterNames\": [\n    \"A \\\"quoted\\\" list\",\n"
            "    \"B\"\n  ]\n}");
  auto back = filter_metadata_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->filter_names, metadata.filter_names);
  EXPECT_EQ(back->byte_count, 345u);

  // The array form goes by position, in the order the keys are written above. The third number is
  // 2^64 - 1, which a double cannot hold exactly, so it has to be read as an integer.
  auto array = filter_metadata_from_json(R"(["t", 1, 18446744073709551615, []])");
  ASSERT_TRUE(array.ok()) << array.error().message;
  EXPECT_EQ(array->byte_count, UINT64_MAX);
  EXPECT_TRUE(array->filter_names.empty());
}

TEST(FilterMetadataJson, RefusesWithTheReaderTexts) {
  struct Bad {
    const char* text;
    const char* starts;
  };
  // 12.0 is refused although it is whole, because a count must be written as an integer. Columns
  // start at 1: the object ends at 62, a space follows, and the stray x is at 64. In "[[[[" the
  // second bracket already stands where a string belongs, so the wrong type is reported before the
  // missing end.
  const Bad cases[] = {
      {R"({"updatedAt":"t","ruleCount":12.0,"byteCount":1,"filterNames":[]})",
       "invalid type: floating point `12.0`, expected u64"},
      {R"({"updatedAt":"t","ruleCount":-1,"byteCount":1,"filterNames":[]})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"updatedAt":"t","ruleCount":1,"filterNames":[]})", "missing field `byteCount`"},
      {R"({"updatedAt":"t","updatedAt":"u","ruleCount":1,"byteCount":1,"filterNames":[]})",
       "duplicate field `updatedAt`"},
      {R"({"updatedAt":"t","ruleCount":1,"byteCount":1,"filterNames":[]} x)",
       "trailing characters at line 1 column 64"},
      {R"({"updatedAt":null,"ruleCount":1,"byteCount":1,"filterNames":[]})",
       "invalid type: null, expected a string"},
      {R"(["t", 1, 2])", "invalid length 3, expected struct FilterMetadata with 4 elements"},
      {R"(["t", 1, 2, [], 5])", "trailing characters"},
      {"7", "invalid type: integer `7`, expected struct FilterMetadata"},
      {"", "EOF while parsing a value"},
      {"{\"updatedAt\":\"\\q\"}", "invalid escape"},
      {"[[[[", "invalid type: sequence, expected a string"},
  };
  for (const Bad& bad : cases) {
    auto read = filter_metadata_from_json(bad.text);
    ASSERT_FALSE(read.ok()) << bad.text;
    // rfind with position 0 tries only the start of the message, so this is a prefix test.
    EXPECT_EQ(read.error().message.rfind(bad.starts, 0), 0u)
        << bad.text << " -> " << read.error().message;
    // Errors found in the values must give a place too, not just syntax errors.
    EXPECT_NE(read.error().message.find(" at line "), std::string::npos) << bad.text;
  }
}

TEST(ArticleWebMessageJson, OptionalFieldsDefaultToNull) {
  auto zoom = article_web_message_from_json(R"({"type":"zoom","token":"t","action":"in"})");
  ASSERT_TRUE(zoom.ok());
  EXPECT_EQ(zoom->type, "zoom");
  EXPECT_FALSE(zoom->query.has_value());
  EXPECT_EQ(zoom->action, "in");
  // An explicit null reads the same as an absent field.
  auto nulls = article_web_message_from_json(R"({"type":"zoom","token":"t","query":null})");
  ASSERT_TRUE(nulls.ok());
  EXPECT_FALSE(nulls->query.has_value());
  // An array may stop after the two required fields; the rest become null. One element is too few,
  // as checked below.
  auto short_array = article_web_message_from_json(R"(["search-google","t"])");
  ASSERT_TRUE(short_array.ok());
  EXPECT_FALSE(short_array->query || short_array->action);
  auto three = article_web_message_from_json(R"(["search-google","t","words"])");
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(three->query, "words");
  // The type is kept exactly as written, neither checked against known names nor lowered, and an
  // unknown key is skipped along with its nested value.
  auto capital = article_web_message_from_json(R"({"type":"Zoom","token":"t","extra":[1]})");
  ASSERT_TRUE(capital.ok());
  EXPECT_EQ(capital->type, "Zoom");

  auto one = article_web_message_from_json(R"(["zoom"])");
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error().message.rfind(
                "invalid length 1, expected struct ArticleWebMessage with 4 elements", 0),
            0u);
  auto no_token = article_web_message_from_json(R"({"type":"zoom"})");
  ASSERT_FALSE(no_token.ok());
  EXPECT_EQ(no_token.error().message.rfind("missing field `token`", 0), 0u);
  // Optional means absent or null; a value of the wrong type is still refused.
  auto wrong = article_web_message_from_json(R"({"type":"zoom","token":"t","action":3})");
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message.rfind("invalid type: integer `3`, expected a string", 0), 0u);
}

TEST(RuleCounter, CountsRuleLinesOnly) {
  struct Count {
    const char* text;
    uint64_t rules;
  };
  // A line counts when its first character after leading white space is neither '!' nor '['. White
  // space includes the em space and the no-break space, given here as UTF-8 bytes, so the indented
  // comment is left out and ##.x is counted. Blank lines add nothing, CRLF endings do not disturb
  // the count, and hiding rules and exceptions count like blocks: the fourth text gives 3.
  const Count cases[] = {
      {"", 0},
      {"   \n\t\n", 0},
      {"! comment\n[Adblock Plus 2.0]\n", 0},
      {"##.ad\n@@||a.test^\n   ||b.test^\n", 3},
      {"||a.test^\r\n! c\r\n||b.test^\r\n", 2},
      {"||a.test^\n||b.test^\n", 2},
      {"||a.test^\n\n", 1},
      {"\xe2\x80\x83! em space before a comment\n\xc2\xa0##.x\n", 1},
      {"  [header]\n", 0},
  };
  for (const Count& c : cases) EXPECT_EQ(count_filter_rules(c.text), c.rules) << c.text;
}

}  // namespace
}  // namespace kavri::content_blocker
