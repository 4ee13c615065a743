/*
 * Checks how records are read from JSON and written back, using sample structs whose descriptors
 * tie member pointers to JSON keys, kinds and presence rules. Reading is tried along two routes:
 * parse_value followed by record_from_value, and record_from_text straight from the characters.
 * Tables pair an input with the message of each route, because the text route adds a line and
 * column and can meet a different fault first. The last tests turn to writing: the exact output
 * for one document, then generated records that are written and read again.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/record_testing.h"

namespace kavri::json {
namespace {

// Records of every shape the framework serves, defined here so that its rules are tested apart
// from the program's own records.
struct Item {
  std::string id;
  std::int64_t position = 0;
  // In object form the key may be absent or null, but in array form its position must be filled,
  // as in ["a",1,null]; ["a",1] is refused.
  std::optional<std::string> note;
  friend bool operator==(const Item&, const Item&) = default;
};

// The member initialisers double as the defaults for absent keys: reading {"name":"n","width":5}
// must leave `on` true and `every` 30, so a changed initialiser also changes what the tests below
// expect.
struct Settings {
  std::string name;
  bool on = true;
  std::int64_t every = 30;
  // Required by the descriptor in spite of its initialiser. It sits between defaulted fields so
  // that a short array can run out in the middle of them.
  std::int64_t width = 0;
  std::map<std::string, bool> modes;
  std::optional<std::int32_t> edge;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The order must match kNames below: kMaximized has the value 1 and is expected to be written as
// "maximized", the name at index 1.
enum class Mode { kWindowed, kMaximized, kFullscreen };

// Covers kinds that Item and Settings leave out: unsigned integers of three widths, a floating
// point number, a choice, a map of texts, and lists of both records and plain strings.
struct Document {
  std::uint8_t version = 0;
  Mode mode = Mode::kWindowed;
  std::vector<Item> items;
  std::vector<std::string> tags;
  double scale = 0;
  std::uint32_t width = 0;
  std::uint64_t bytes = 0;
  std::map<std::string, std::string> views;
  friend bool operator==(const Document&, const Document&) = default;
};

}  // namespace

// The unnamed namespace is closed before this point because an explicit specialisation must be
// declared in a namespace that encloses the primary template. The unnamed one does not, although
// the structs inside it stay visible here.
template <>
struct RecordTraits<Item> {
  static const RecordDescriptor<Item>& descriptor() {
    // Built on the first call and shared by later ones. The order of the fields is part of the
    // behaviour: it gives the positions in array form, so ["a",1,null] fills id, position and
    // note, and it is the order in which keys are written.
    static const RecordDescriptor<Item> d(
        "Item", {
                    field<&Item::id, kind::Text>("id"),
                    field<&Item::position, kind::I64>("position"),
                    field<&Item::note, kind::OptionalText>("note", Presence::kOptional),
                });
    return d;
  }
};

template <>
struct RecordTraits<Settings> {
  static const RecordDescriptor<Settings>& descriptor() {
    // Array positions follow this list: name 0, on 1, every 2, width 3, modes 4, edge 5. As width
    // is required and the two fields after it are defaulted, four elements are the shortest array
    // that reads.
    static const RecordDescriptor<Settings> d(
        "Settings", {
                        field<&Settings::name, kind::Text>("name"),
                        field<&Settings::on, kind::Flag>("on", Presence::kDefaulted),
                        field<&Settings::every, kind::I64>("every", Presence::kDefaulted),
                        field<&Settings::width, kind::I64>("width"),
                        field<&Settings::modes, kind::FlagMap>("modes", Presence::kDefaulted),
                        field<&Settings::edge, kind::OptionalI32>("edge", Presence::kDefaulted),
                    });
    return d;
  }
};

// kind::Choice<Mode> in the Document descriptor depends on this, so the specialisation must stay
// ahead of that descriptor.
template <>
struct kind::ChoiceTraits<Mode> {
  // Matching is by exact case: "Windowed" is refused as an unknown variant. The error message
  // lists the names in this order, so reordering them changes expected texts as well as the
  // mapping to Mode.
  static constexpr std::string_view kNames[] = {"windowed", "maximized", "fullscreen"};
  // With this set, {"maximized":null} reads the same as "maximized". The object must hold a single
  // key and its value must be null; {"maximized":1} fails with "expected unit".
  static constexpr bool kAcceptsSingleKeyObject = true;
};

template <>
struct RecordTraits<Document> {
  static const RecordDescriptor<Document>& descriptor() {
    // Only views may be absent. The text built by document_with relies on this: it leaves views
    // out unless the case itself adds it.
    static const RecordDescriptor<Document> d(
        "Document", {
                        field<&Document::version, kind::U8>("version"),
                        field<&Document::mode, kind::Choice<Mode>>("mode"),
                        field<&Document::items, kind::List<kind::Record<Item>>>("items"),
                        field<&Document::tags, kind::List<kind::Text>>("tags"),
                        field<&Document::scale, kind::F64>("scale"),
                        field<&Document::width, kind::U32>("width"),
                        field<&Document::bytes, kind::U64>("bytes"),
                        field<&Document::views, kind::TextMap>("views", Presence::kDefaulted),
                    });
    return d;
  }
};

namespace {

// The reader's message for TEXT read through a parsed value, or "(read)".
template <typename R>
std::string value_error(std::string_view text) {
  auto value = parse_value(text);
  if (!value.ok()) return "unparsable test input: " + value.error().message;
  auto record = record_from_value<R>(*value);
  return record.ok() ? "(read)" : record.error().message;
}

// The counterpart of value_error without a parsed value in between. Syntax errors and record
// errors come out of the same call here, so neither gets a prefix and both carry a position.
template <typename R>
std::string text_error(std::string_view text) {
  auto record = record_from_text<R>(text);
  return record.ok() ? "(read)" : record.error().message;
}

// from_value expects no position for record errors, since a parsed value is reported without one;
// from_text expects the same reason followed by line and column, unless the text reader stops at
// another fault.
struct ErrorCase {
  const char* input;
  const char* from_value;
  const char* from_text;
};

// The integer cases sit on the edges of i64. 9223372036854775808 is one above the maximum and
// still counts as an integer, so it is an invalid value; -9223372036854775809 is one below the
// minimum and becomes a floating point number, so it is an invalid type. -0 is taken as floating
// point too, which is why it is refused.
TEST(Record, ReadsKindsAndRefusesWrongValuesFromBothSources) {
  // Columns follow the reader's place when it gives up. A scalar is reported at its last byte:
  // `true` in {"id":true,...} fills columns 7 to 10 and gives 10. A list or map is refused before
  // its bracket is consumed, so [1] starting at column 7 gives 6. A missing field is known only at
  // the closing brace, and that is the column named.
  const ErrorCase cases[] = {
      {R"({"id":"a","position":1})", "(read)", "(read)"},
      {R"({"id":"a","position":-1,"comment":{"x":[1,2,{}]}})", "(read)", "(read)"},
      {R"({"ID":"a","position":1})", "missing field `id`",
       "missing field `id` at line 1 column 23"},
      {R"({"id":"a","Position":1})", "missing field `position`",
       "missing field `position` at line 1 column 23"},
      {R"({"id":"a","position":1.0})", "invalid type: floating point `1.0`, expected i64",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 24"},
      {R"({"id":"a","position":1e3})", "invalid type: floating point `1000.0`, expected i64",
       "invalid type: floating point `1000.0`, expected i64 at line 1 column 24"},
      {R"({"id":"a","position":-0})", "invalid type: floating point `-0.0`, expected i64",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 23"},
      {R"({"id":"a","position":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 40"},
      {R"({"id":"a","position":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 41"},
      {R"({"id":null,"position":1})", "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 10"},
      {R"({"id":true,"position":1})", "invalid type: boolean `true`, expected a string",
       "invalid type: boolean `true`, expected a string at line 1 column 10"},
      {R"({"id":[1],"position":1})", "invalid type: sequence, expected a string",
       "invalid type: sequence, expected a string at line 1 column 6"},
      {R"({"id":{},"position":1})", "invalid type: map, expected a string",
       "invalid type: map, expected a string at line 1 column 6"},
      {R"({"id":"a","position":"1\"\n"})", R"(invalid type: string "1\"\n", expected i64)",
       R"(invalid type: string "1\"\n", expected i64 at line 1 column 28)"},
      {R"({"id":"a","position":1,"note":5})", "invalid type: integer `5`, expected a string",
       "invalid type: integer `5`, expected a string at line 1 column 31"},
      {R"({"id":"a","position":1,"note":null})", "(read)", "(read)"},
      // A wrong value is reported before a missing field; of two wrong values, the first: by key
      // bytes from a value, by place in the text from text.
      {R"({"position":"x"})", R"(invalid type: string "x", expected i64)",
       R"(invalid type: string "x", expected i64 at line 1 column 15)"},
      {R"({"position":"x","id":5})", "invalid type: integer `5`, expected a string",
       R"(invalid type: string "x", expected i64 at line 1 column 15)"},
      {"7", "invalid type: integer `7`, expected struct Item",
       "invalid type: integer `7`, expected struct Item at line 1 column 1"},
      {"null", "invalid type: null, expected struct Item",
       "invalid type: null, expected struct Item at line 1 column 4"},
      {R"("x")", R"(invalid type: string "x", expected struct Item)",
       R"(invalid type: string "x", expected struct Item at line 1 column 3)"},
      // Array form: every position needed, the optional one included.
      {"[]", "invalid length 0, expected struct Item with 3 elements",
       "invalid length 0, expected struct Item with 3 elements at line 1 column 2"},
      {R"(["a",1])", "invalid length 2, expected struct Item with 3 elements",
       "invalid length 2, expected struct Item with 3 elements at line 1 column 7"},
      {R"(["a",1,null])", "(read)", "(read)"},
      {R"(["a",1,null,5])", "invalid length 4, expected fewer elements in array",
       "trailing characters at line 1 column 13"},
      {R"(["a",1,null,])", "unparsable test input: trailing comma at line 1 column 13",
       "trailing comma at line 1 column 13"},
      {R"([1,1,null])", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string at line 1 column 2"},
  };
  // Each input goes through both routes, and the input is streamed so that a failure shows which
  // row of the table it came from.
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<Item>(c.input), c.from_value) << c.input;
    EXPECT_EQ(text_error<Item>(c.input), c.from_text) << c.input;
  }
}

// The two routes differ on purpose. A parsed value has one entry per key by the time the record is
// read, so the repetition can be seen only while reading text. The refusal comes at the closing
// quote of the second key: in {"id":"a","id" that is column 14.
TEST(Record, OnlyTextCanRepeatAKeyAndItIsRefusedThere) {
  const char* text = R"({"id":"a","id":"b","position":1})";
  EXPECT_EQ(text_error<Item>(text), "duplicate field `id` at line 1 column 14");
  auto value = parse_value(text);
  ASSERT_TRUE(value.ok());
  auto item = record_from_value<Item>(*value);
  ASSERT_TRUE(item.ok());
  // The parser keeps the last of the repeated values, so "b" replaces "a" without an error.
  EXPECT_EQ(item->id, "b");
  // An earlier null counts as given.
  EXPECT_EQ(text_error<Item>(R"({"note":null, "note" :"x","id":"a","position":1})"),
            "duplicate field `note` at line 1 column 21");
  // The same key in two records is no repetition.
  EXPECT_EQ(
      text_error<Document>(R"({"version":1,"mode":"windowed","items":[{"id":"a","position":1},)"
                           R"({"id":"b","position":2}],"tags":[],"scale":1,"width":1,"bytes":1})"),
      "(read)");
}

TEST(Record, TextMustHoldOneValue) {
  // Only from_text is compared in this test, so from_value plays no part. Space, tab, carriage
  // return and newline may follow the value, but a form feed may not: the object takes 23 bytes,
  // and the form feed is reported at column 24.
  const ErrorCase cases[] = {
      {R"({"id":"a","position":1} {})", "", "trailing characters at line 1 column 25"},
      {"{\"id\":\"a\",\"position\":1}\n\t \r\n", "", "(read)"},
      {"{\"id\":\"a\",\"position\":1}\f", "", "trailing characters at line 1 column 24"},
      {"", "", "EOF while parsing a value at line 1 column 0"},
      {" \n ", "", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{\"id\":\"a\",\"position\":1}", "", "expected value at line 1 column 1"},
      {"/* c */{}", "", "expected value at line 1 column 1"},
      {"{\"id\":\"a\",\n\"position\":1,}", "", "trailing comma at line 2 column 14"},
      {"{\"id\":\"a\" \"position\":1}", "", "expected `,` or `}` at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_error<Item>(c.input), c.from_text) << c.input;
}

TEST(Record, DefaultedFieldsFillAbsentKeysAndMissingTrailingElements) {
  // Both required fields are given and the other four are left out, so the checks below look at
  // defaults alone. The missing edge ends up as an empty optional.
  auto settings = record_from_value<Settings>(*parse_value(R"({"name":"n","width":5})"));
  ASSERT_TRUE(settings.ok());
  EXPECT_TRUE(settings->on);
  EXPECT_EQ(settings->every, 30);
  EXPECT_TRUE(settings->modes.empty());
  EXPECT_FALSE(settings->edge.has_value());

  // A default stands in for an absent key, not for a null one: "on":null and "modes":null are type
  // errors. The edge cases also probe i32 at its limits: 2147483648 is one too large, while
  // -2147483648 is the minimum and reads.
  const ErrorCase cases[] = {
      {"[]", "invalid length 0, expected struct Settings with 6 elements",
       "invalid length 0, expected struct Settings with 6 elements at line 1 column 2"},
      // The defaulted run 1..2 is filled; the required width at position 3 is then missing.
      {R"(["n"])", "invalid length 3, expected struct Settings with 6 elements",
       "invalid length 3, expected struct Settings with 6 elements at line 1 column 5"},
      {R"(["n",false])", "invalid length 3, expected struct Settings with 6 elements",
       "invalid length 3, expected struct Settings with 6 elements at line 1 column 11"},
      {R"(["n",false,1,2])", "(read)", "(read)"},
      {R"(["n",false,1,2,{"a":true},-7])", "(read)", "(read)"},
      {R"(["n",false,1,2,{},7,9])", "invalid length 7, expected fewer elements in array",
       "trailing characters at line 1 column 21"},
      {R"({"name":"n","width":5,"on":null})", "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean at line 1 column 31"},
      {R"({"name":"n","width":5,"modes":null})", "invalid type: null, expected a map",
       "invalid type: null, expected a map at line 1 column 34"},
      {R"({"name":"n","width":5,"modes":{"":true,"k":1}})",
       "invalid type: integer `1`, expected a boolean",
       "invalid type: integer `1`, expected a boolean at line 1 column 44"},
      {R"({"name":"n","width":5,"edge":2147483648})",
       "invalid value: integer `2147483648`, expected i32",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 39"},
      {R"({"name":"n","width":5,"edge":-2147483648})", "(read)", "(read)"},
      {R"({"width":5})", "missing field `name`", "missing field `name` at line 1 column 11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<Settings>(c.input), c.from_value) << c.input;
    EXPECT_EQ(text_error<Settings>(c.input), c.from_text) << c.input;
  }
  // The table shows only that this array is accepted. Here the values are checked too, and they
  // differ from the defaults, so a given element must win over its default: `on` is false and
  // `every` is 1, not 30.
  auto from_array = record_from_text<Settings>(R"(["n",false,1,2])");
  ASSERT_TRUE(from_array.ok());
  EXPECT_FALSE(from_array->on);
  EXPECT_EQ(from_array->every, 1);
  EXPECT_EQ(from_array->width, 2);
}

// VALUE is inserted as raw JSON, so a string must bring its own quotes. A member the base text
// already has appears twice in the result: document_with("version", "255") starts with "version":1
// and ends with "version":255. The caller has to remove the first one before reading.
std::string document_with(std::string_view member, std::string_view value) {
  std::string text =
      R"({"version":1,"mode":"windowed","items":[],"tags":[],"scale":1,"width":1,"bytes":1)";
  text += ",\"";
  text += member;
  text += "\":";
  text += value;
  text += '}';
  return text;
}

TEST(Record, IntegerKindsChoicesListsAndMaps) {
  // from_text_reason leaves out the position, because the column depends on the length of the
  // assembled document and says nothing about the kind being tested.
  struct Case {
    const char* member;
    const char* value;
    const char* from_value;
    const char* from_text_reason;
  };
  // Each member replaces the document's own, so only the text reader sees a repetition: the
  // readers are given a fresh document each time instead.
  const Case cases[] = {
      {"version", "255", "(read)", "(read)"},
      {"version", "256", "invalid value: integer `256`, expected u8",
       "invalid value: integer `256`, expected u8"},
      {"version", "-1", "invalid value: integer `-1`, expected u8",
       "invalid value: integer `-1`, expected u8"},
      {"width", "4294967295", "(read)", "(read)"},
      {"width", "-5", "invalid value: integer `-5`, expected u32",
       "invalid value: integer `-5`, expected u32"},
      {"width", "1380.0", "invalid type: floating point `1380.0`, expected u32",
       "invalid type: floating point `1380.0`, expected u32"},
      {"bytes", "18446744073709551615", "(read)", "(read)"},
      {"bytes", "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {"bytes", "-1", "invalid value: integer `-1`, expected u64",
       "invalid value: integer `-1`, expected u64"},
      {"scale", "null", "invalid type: null, expected f64", "invalid type: null, expected f64"},
      {"scale", "\"1\"", "invalid type: string \"1\", expected f64",
       "invalid type: string \"1\", expected f64"},
      {"mode", "\"fullscreen\"", "(read)", "(read)"},
      {"mode", "\"Windowed\"",
       "unknown variant `Windowed`, expected one of `windowed`, `maximized`, `fullscreen`",
       "unknown variant `Windowed`, expected one of `windowed`, `maximized`, `fullscreen`"},
      {"mode", "{\"maximized\":null}", "(read)", "(read)"},
      {"mode", "{\"maximized\":1}", "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {"mode", "{\"big\":null}",
       "unknown variant `big`, expected one of `windowed`, `maximized`, `fullscreen`",
       "unknown variant `big`, expected one of `windowed`, `maximized`, `fullscreen`"},
      {"mode", "{\"maximized\":null,\"windowed\":null}",
       "invalid value: map, expected map with a single key", "expected value"},
      {"mode", "5", "invalid type: integer `5`, expected string or map", "expected value"},
      {"mode", "null", "invalid type: null, expected string or map", "expected value"},
      {"items", "{}", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence"},
      {"items", "[7]", "invalid type: integer `7`, expected struct Item",
       "invalid type: integer `7`, expected struct Item"},
      {"items", "[[\"a\",1,null],{\"id\":\"b\",\"position\":2}]", "(read)", "(read)"},
      {"items", "[{\"id\":\"b\"}]", "missing field `position`", "missing field `position`"},
      {"tags", "[\"a\",3]", "invalid type: integer `3`, expected a string",
       "invalid type: integer `3`, expected a string"},
      {"tags", "null", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence"},
      {"views", "{\"a\":\"rss\",\"b\":\"anything\"}", "(read)", "(read)"},
      {"views", "{\"a\":null}", "invalid type: null, expected a string",
       "invalid type: null, expected a string"},
      {"views", "[]", "invalid type: sequence, expected a map",
       "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    // The case's member stands alone: drop the document's own member of that name.
    std::string text = document_with(c.member, c.value);
    // The quotes and the colon are part of the search, so a name matches only as a key and not as
    // a piece of a value or of a longer key.
    const std::string own = std::string("\"") + c.member + "\":";
    const std::size_t first = text.find(own);
    const std::size_t last = text.rfind(own);
    // Two different places mean the base document had this member and the appended one repeats it.
    // For views both searches find the appended member, and nothing may be cut, or the case itself
    // would be lost.
    if (first != last) {
      // Searching for the first comma or brace works because no value in the base document
      // contains either. For version, the key starts at index 1 and the comma is at 12, so 12
      // characters go: "version":1 with its comma. The text then begins {"mode": and is still
      // well-formed.
      const std::size_t end = text.find_first_of(",}", text.find(':', first));
      text.erase(first, end - first + 1);
    }
    EXPECT_EQ(value_error<Document>(text), c.from_value) << text;
    const std::string text_message = text_error<Document>(text);
    // When the text reads without error there is no " at line " to find; find gives npos, and
    // substr then keeps the whole "(read)".
    EXPECT_EQ(text_message.substr(0, text_message.find(" at line ")), c.from_text_reason) << text;
  }
}

TEST(Record, ChoicePositionsInText) {
  // An unknown name is reported at the closing quote of the string, which is column 13 here. It
  // also comes before any complaint about the missing version.
  EXPECT_EQ(
      text_error<Document>(R"({"mode":"big"})"),
      "unknown variant `big`, expected one of `windowed`, `maximized`, `fullscreen` at line 1 "
      "column 13");
  // After the null of the single key the reader needs a closing brace. It finds a comma instead
  // and reports the last byte it consumed, the end of null at column 25.
  EXPECT_EQ(text_error<Document>(R"({"mode":{"maximized":null,"x":null}})"),
            "expected value at line 1 column 25");
  // A number is refused at its first byte, without being read as a number. That is why the message
  // is "expected value" and does not name an integer, as the value route does.
  EXPECT_EQ(text_error<Document>(R"({"mode":7})"), "expected value at line 1 column 9");
}

// Nothing is left out of the output: an unset note becomes null, an untouched tags becomes [], and
// width and bytes appear with their zeros.
TEST(Record, WritesEveryFieldInDeclarationOrder) {
  Document doc;
  doc.version = 1;
  doc.mode = Mode::kMaximized;
  // The quote inside the second id must be escaped on writing. The first item is used again below
  // for the pretty layout.
  doc.items = {{"a", -3, std::nullopt}, {"b\"", 4, "n"}};
  doc.scale = std::numeric_limits<double>::infinity();
  // Inserted as z then a but expected as a then z, since std::map iterates in key order. The
  // output therefore does not depend on the order of insertion.
  doc.views = {{"z", "site"}, {"a", "rss"}};
  EXPECT_EQ(record_to_json(doc),
            R"({"version":1,"mode":"maximized","items":[{"id":"a","position":-3,"note":null},)"
            R"({"id":"b\"","position":4,"note":"n"}],"tags":[],"scale":null,"width":0,"bytes":0,)"
            R"("views":{"a":"rss","z":"site"}})");
  EXPECT_EQ(record_to_json(doc.items[0], Layout::kPretty),
            "{\n  \"id\": \"a\",\n  \"position\": -3,\n  \"note\": null\n}");
  // A number that is not finite is written as null, which the number kind refuses.
  EXPECT_EQ(value_error<Document>(record_to_json(doc)), "invalid type: null, expected f64");
}

TEST(Record, GeneratedRecordsSurviveWritingAndReading) {
  // Both record types go through the same 300 seeds, and the seed is streamed so that a failure
  // names the one that caused it.
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    EXPECT_EQ(testing::round_trip_failure(testing::sample<Document>(seed)), "") << seed;
    EXPECT_EQ(testing::round_trip_failure(testing::sample<Settings>(seed)), "") << seed;
  }
}

}  // namespace
}  // namespace kavri::json
