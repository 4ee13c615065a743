#include "json/deferred_object.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace kavri::json {
namespace {

// A decoded answer as one text to compare.
template <typename K>
std::string describe(const Result<typename K::Type>& read) {
  if (!read) return "error: " + read.error().message;
  std::string out = "value: ";
  Writer writer(out, Layout::kCompact);
  K::write(writer, *read);
  return out;
}

// The answer of decode_argument on the parsed tree.
template <typename K>
std::string from_tree(std::string_view text, std::string_view key) {
  auto tree = parse_value(text);
  if (!tree) return "no tree: " + tree.error().message;
  return describe<K>(decode_argument<K>(std::move(*tree), "cmd", key));
}

template <typename K>
std::string from_deferred(std::string_view text, std::string_view key) {
  TextReader in(text);
  auto deferred = defer_object(in, nullptr);
  if (!deferred || !in.end_of_text()) return "no tree: (refused)";
  return describe<K>(decode_deferred_argument<K>(*deferred, "cmd", key));
}

// Reads TEXT's outer "{" and first key, leaving IN at that member's value.
void enter_first_member(TextReader& in) {
  ASSERT_EQ(in.skip_white_space(), '{');
  ASSERT_TRUE(in.enter_nested());
  in.eat();
  bool first = true;
  ASSERT_EQ(in.next_key(first), 1);
  in.eat();
  std::string key;
  ASSERT_TRUE(in.parse_string(key) && in.parse_colon());
}

template <typename K>
void expect_same(std::string_view text, std::string_view key) {
  const std::string tree = from_tree<K>(text, key);
  const std::string deferred = from_deferred<K>(text, key);
  if (tree.starts_with("no tree")) {
    EXPECT_EQ(deferred, "no tree: (refused)") << text;
  } else {
    EXPECT_EQ(deferred, tree) << text;
  }
}

// Read from the kept text or from the tree, every member gives the same value or error text:
// the last of a repeated key, a field given twice, errors in key order, absent keys.
TEST(DeferredObject, ReadsEachMemberAsTheTreeDoes) {
  const char* texts[] = {
      R"({"a":"x"})",
      R"({"a":"x","a":"y"})",
      R"({"a":7,"a":"y"})",
      R"({"a":"x","a":7})",
      R"({"b":1})",
      R"({"a":null})",
      R"({"a":"\u00e9\n","z":[1,{"q":[]}]})",
      R"({"m":{"k":true,"k":false,"j":true}})",
      R"({"m":{"k":1,"k":true}})",
      R"({"m":{"k":true,"j":1}})",
      R"({"l":[{"k":true},{"k":"no"}]})",
      R"({"n":-3,"o":null,"p":4294967296,"q":1.5})",
      R"({"x":1e400,"a":"x"})",
      R"({"x":[1,],"a":"x"})",
  };
  for (const char* text : texts) {
    expect_same<kind::Text>(text, "a");
    expect_same<kind::OptionalText>(text, "a");
    expect_same<kind::Map<kind::Flag>>(text, "m");
    expect_same<kind::List<kind::Map<kind::Flag>>>(text, "l");
    expect_same<kind::I32>(text, "n");
    expect_same<kind::OptionalI32>(text, "o");
    expect_same<kind::U32>(text, "p");
    expect_same<kind::F64>(text, "q");
  }
}

// A long list is counted when its object is kept, at its place within the kept text, and read
// from the text as the tree reads it, whole or up to a wrong element.
TEST(DeferredObject, CountsLongListsAndReadsThemAsTheTreeDoes) {
  std::string flags;
  for (int i = 0; i < 40; ++i) flags += std::string(i == 0 ? "" : ",") + R"({"k":true})";
  const std::string texts[] = {
      R"({"l":[)" + flags + "]}",
      R"({"a":"x","l":[)" + flags + R"(,{"k":1}]})",
      R"({"l":[)" + flags + R"(,{"k":true},]})",
  };
  for (const std::string& text : texts) expect_same<kind::List<kind::Map<kind::Flag>>>(text, "l");

  const std::string whole = R"({"cmd":"x","args":{"a":"x","l":[)" + flags + "]}}";
  TextReader in(whole);
  enter_first_member(in);
  std::string ignored;
  ASSERT_TRUE(in.skip_value());
  bool first = false;
  ASSERT_EQ(in.next_key(first), 1);
  in.eat();
  ASSERT_TRUE(in.parse_string(ignored) && in.parse_colon());
  auto deferred = defer_object(in, nullptr);
  ASSERT_TRUE(deferred.has_value());
  ASSERT_EQ(deferred->lists.size(), 1U);
  EXPECT_EQ(deferred->lists[0].offset, deferred->text.find('['));
  EXPECT_EQ(deferred->lists[0].count, 40U);
  auto read = decode_deferred_argument<kind::List<kind::Map<kind::Flag>>>(*deferred, "cmd", "l");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->size(), 40U);
}

// The kept text keeps the depth it had: what nests too deep within the whole is refused.
TEST(DeferredObject, KeepsTheNestingLimitOfTheWholeText) {
  // The whole text nests two levels more than the member: 128 in all, one too many.
  const std::string inner = std::string(126, '[') + std::string(126, ']');
  const std::string whole = "{\"args\":{\"a\":" + inner + "}}";
  ASSERT_FALSE(parse_value(whole).ok());
  TextReader in(whole);
  enter_first_member(in);
  EXPECT_FALSE(defer_object(in, nullptr).has_value());

  const std::string shallower = "{\"args\":{\"a\":" + inner.substr(1, 250) + "}}";
  ASSERT_TRUE(parse_value(shallower).ok());
  TextReader again(shallower);
  enter_first_member(again);
  auto deferred = defer_object(again, nullptr);
  ASSERT_TRUE(deferred.has_value());
  EXPECT_EQ(deferred->depth, 1);
  auto tree = parse_deferred(*deferred);
  ASSERT_TRUE(tree.ok()) << tree.error().message;
  EXPECT_EQ(*tree, *parse_value(shallower)->find("args"));
}

}  // namespace
}  // namespace kavri::json
