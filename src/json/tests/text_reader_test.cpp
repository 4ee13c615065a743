/*
 * Tests the reader beneath the records: which texts parse_value accepts, and the message and
 * position given for those it refuses. Other tests drive a TextReader by hand to step over values
 * without building them, and compare that skipping with real parsing. The counting skip links the
 * last parts: one pass notes where long lists start and how long they are, and a second reader
 * over the same text takes those notes as size hints under a budget.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace kavri::json {
namespace {

// Accepted input gives "(read)", which matches none of the expected messages, so a text that is
// wrongly accepted fails its row.
std::string parse_error(std::string_view text) {
  auto result = parse_value(text);
  return result.ok() ? "(read)" : result.error().message;
}

struct SyntaxCase {
  std::string text;
  std::string message;
};

TEST(TextReader, ReportsEverySyntaxErrorWithItsPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\n", "EOF while parsing a value at line 2 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"("ab\)", "EOF while parsing a string at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"trUe", "expected ident at line 1 column 3"},
      {"fals", "EOF while parsing a value at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[1,,2]", "expected value at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1.5e309", "number out of range at line 1 column 8"},
      {"[1e99999999999]", "number out of range at line 1 column 13"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12G4")", "invalid escape at line 1 column 7"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"\"\xC3\\n\"", "invalid unicode code point at line 1 column 5"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1, ]", "trailing comma at line 1 column 5"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]x", "trailing characters at line 1 column 4"},
      {"{} \f", "trailing characters at line 1 column 4"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"[\r\n  1\r\n  2]", "expected `,` or `]` at line 3 column 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(TextReader, LimitsNestingTo127Levels) {
  // 127 open brackets are the most that parse. One more fails at the bracket that crosses the
  // limit, the 128th byte.
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_value(ok).ok());
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each level adds the five bytes {"a": and so the 128th brace is byte 127 * 5 + 1 = 636. The
  // objects are left unclosed, which does not matter because the limit is met before the end of
  // the text.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(TextReader, SkipsAMillionDeepValueWithoutRecursion) {
  constexpr std::size_t kDepth = 1000000;
  std::string text = "{\"unknown\":";
  // Arrays and objects in turn, a million levels in all.
  for (std::size_t i = 0; i < kDepth / 2; ++i) text += "[{\"a\":";
  text += "[1,-2.5e3,\"s\\u00e9\",true,false,null,{},[]]";
  for (std::size_t i = 0; i < kDepth / 2; ++i) text += "}]";
  text += ",\"next\":1}";
  TextReader in(text);
  // Walks an object by hand, and the order of calls matters: look at the brace and eat it, ask
  // next_key for a key, eat its opening quote, then parse the string and the colon. `first` is
  // shared by both next_key calls, so the second one knows that a member came before.
  ASSERT_EQ(in.skip_white_space(), '{');
  in.eat();
  bool first = true;
  ASSERT_EQ(in.next_key(first), 1);
  in.eat();
  std::string key;
  ASSERT_TRUE(in.parse_string(key) && in.parse_colon());
  ASSERT_TRUE(in.skip_value()) << in.message();
  // Finding the second key proves that the skip stopped exactly behind the huge value.
  // parse_string must also replace the old content of `key`, or the comparison with "next" would
  // fail.
  ASSERT_EQ(in.next_key(first), 1);
  in.eat();
  ASSERT_TRUE(in.parse_string(key));
  EXPECT_EQ(key, "next");
}

TEST(TextReader, SkippedValuesMustBeWellFormed) {
  // The messages and columns follow the same rules as for parsed values, so a fault inside an
  // unknown field is reported as precisely as one in a field that is read.
  const SyntaxCase cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{3:4}", "key must be a string at line 1 column 2"},
      {"[[[", "EOF while parsing a list at line 1 column 3"},
      {"[{\"a\":", "EOF while parsing a value at line 1 column 6"},
      {"nulL", "expected ident at line 1 column 4"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"/", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    TextReader in(c.text);
    EXPECT_FALSE(in.skip_value()) << c.text;
    EXPECT_EQ(in.message(), c.message) << c.text;
  }
  // Numbers too large for a double are well-formed and are skipped.
  TextReader big("[1e999,-1e999]");
  // This holds for the plain skip only. skip_value_checked has to agree with the parser, which
  // refuses such numbers as out of range.
  EXPECT_TRUE(big.skip_value());
}

}  // namespace
}  // namespace kavri::json

namespace kavri::json {
namespace {

// The checked skip refuses exactly what the value parser refuses, at any depth it starts from.
TEST(TextReader, CheckedSkipRefusesWhatTheParserRefuses) {
  // These four straddle the nesting limit from depth 0: 127 levels parse and 128 do not. In the
  // last two the innermost list or object is empty, to show that an empty container takes up a
  // level as well.
  const std::string nested_ok = std::string(127, '[') + std::string(127, ']');
  const std::string nested_deep = std::string(128, '[') + std::string(128, ']');
  const std::string empty_deep = std::string(127, '[') + "[]" + std::string(127, ']');
  const std::string objects_deep = std::string(127, '[') + "{}" + std::string(127, ']');
  const std::string cases[] = {
      "1",           "1e400",
      "-1.5e309",    "[1e99999999999]",
      "1e-400",      "123456789012345678901234",
      "-0",          "[1,]",
      R"({"a":1,})", "\"\xFF\"",
      "\"\\uDC00\"", "[[1],{\"a\":[]}]",
      nested_ok,     nested_deep,
      empty_deep,    objects_deep,
      "{}",          "[]",
  };
  for (const std::string& text : cases) {
    for (const int depth : {0, 1, 5}) {
      // Each route needs its own reader because reading moves it forward. Both start at the same
      // depth, so the limit must be counted alike.
      TextReader parsed(text, depth);
      Value value;
      const bool parses = read_value(parsed, value);
      TextReader skipped(text, depth);
      EXPECT_EQ(skipped.skip_value_checked(), parses) << text << " at depth " << depth;
      // Offsets are compared only after success; where a failed read stops is left open here.
      if (parses) {
        EXPECT_EQ(skipped.offset(), parsed.offset()) << text;
      }
    }
  }
}

// A list of N elements with the texts ITEM gives, as "[a,b,...]".
std::string list_of(std::size_t n, const std::string& item) {
  // list_of(3, "1") gives "[1,1,1]". With items of L bytes the result has n * (L + 1) + 1 bytes,
  // which the offsets worked out below build on.
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) out += (i == 0 ? "" : ",") + item;
  return out + "]";
}

// A counting skip notes every list of at least kCountedList elements, at its "[" and in text
// order, whatever its elements hold; brackets and commas inside strings are no elements.
TEST(TextReader, CountingSkipNotesTheLengthsOfLongLists) {
  const std::size_t n = TextReader::kCountedList;
  const std::string strings = list_of(n, R"(",]\"[")");
  // Three elements more than the threshold, so its count cannot be confused with that of
  // `strings`. Its elements are empty lists, too short to be noted themselves.
  const std::string inner = list_of(n + 3, "[]");
  const std::string short_list = list_of(n - 1, "1");
  const std::string nested = "{\"a\":" + inner + ",\"b\":[" + strings + "," + short_list + "]}";
  const std::string lists = list_of(n, inner);
  std::vector<ListLength> in_lists = {{0, n}};
  // The outer list comes first although its length is known only at its end. Inner list i starts
  // after the opening bracket and i earlier lists, each followed by a comma, hence 1 + i *
  // (inner.size() + 1).
  for (std::size_t i = 0; i < n; ++i) in_lists.push_back({1 + i * (inner.size() + 1), n + 3});
  struct Case {
    std::string text;
    std::vector<ListLength> lengths;
  };
  const Case cases[] = {
      {list_of(n, "1"), {{0, n}}},
      {short_list, {}},
      {"[]", {}},
      {strings, {{0, n}}},
      {nested, {{nested.find('['), n + 3}, {nested.find(strings), n}}},
      {lists, in_lists},
  };
  for (const Case& c : cases) {
    // Lengths noted before are kept.
    std::vector<ListLength> lengths = {{99, 99}};
    TextReader in(c.text);
    ASSERT_TRUE(in.skip_value_checked(lengths)) << c.text;
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.front(), (ListLength{99, 99}));
    // The entry put in beforehand has done its work once it is seen to be still in front; it is
    // removed so that the rest can be compared with the expected list.
    lengths.erase(lengths.begin());
    EXPECT_EQ(lengths, c.lengths) << c.text;
  }
}

// A known length sizes a list only at its own "[" and within the reader's budget of twice the
// text's bytes.
TEST(TextReader, KnownListLengthsStayWithinTheBudget) {
  // The outer list has one element and is too short to be noted, so the only entry is the inner
  // list at offset 1 with 40 elements.
  const std::string text = "[" + list_of(40, "0") + "]";
  std::vector<ListLength> lengths;
  TextReader counter(text);
  ASSERT_TRUE(counter.skip_value_checked(lengths));
  ASSERT_EQ(lengths, (std::vector<ListLength>{{1, 40}}));
  TextReader in(text);
  in.know_list_lengths(lengths);
  // Offset 0 is a real bracket without a note, and offset 2 lies inside the noted list. Both give
  // 0, and the calls that follow show that they spend nothing.
  EXPECT_EQ(in.known_list_length(0, 1), 0U);
  EXPECT_EQ(in.known_list_length(2, 1), 0U);
  EXPECT_EQ(in.known_list_length(1, 1), 40U);
  // 2 * 83 bytes of budget, of which 40 are spent.
  EXPECT_EQ(in.known_list_length(1, 8), 15U);
  // Of the 166 bytes, 40 went to the first hint, leaving 126. At 8 bytes an element that allows
  // 15, not 40, and spends 120; the 6 bytes left do not pay for another element.
  EXPECT_EQ(in.known_list_length(1, 8), 0U);
}

// A large valid text is checked for UTF-8 once; a fault in it still names its own string.
TEST(TextReader, LargeTextsReportTheirFaultyString) {
  // The long run of a's takes the text past kWholeTextCheck. Two bytes come before it, and after
  // it stand a quote, a comma, a quote, b and the bad byte, so the closing quote of the second
  // string is at kWholeTextCheck + 8.
  std::string text = "[\"" + std::string(TextReader::kWholeTextCheck, 'a') + "\",\"b\xFF\"]";
  EXPECT_EQ(parse_error(text), "invalid unicode code point at line 1 column " +
                                   std::to_string(TextReader::kWholeTextCheck + 8));
  // The same layout with a valid two-byte character, to show that the check of the whole text
  // accepts bytes beyond ASCII and leaves them unchanged.
  std::string valid = "[\"" + std::string(TextReader::kWholeTextCheck, 'a') + "\",\"\xC3\xA9\"]";
  auto value = parse_value(valid);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->as_array()[1].as_string(), "\xC3\xA9");
}

}  // namespace
}  // namespace kavri::json
