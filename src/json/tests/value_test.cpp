/*
 * Checks what JSON text turns into as a Value and what a Value built in code looks like when
 * written again. Text goes through parsed(), and the result is examined by kind, by accessor or as
 * compact text from to_json_text. Objects are compared with ones built through set() or
 * from_members(), so both routes must agree on key order and on repeated keys.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "json/json.h"

namespace kavri::json {
namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. On a
// parse error the test is marked failed and goes on with a default Value.
Value parsed(std::string_view text) {
  auto result = parse_value(text);
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().message);
  return result.ok() ? std::move(result).value() : Value();
}

TEST(Value, KeepsMembersSortedByKeyBytesAndTheLastOfARepeatedKey) {
  const Value v = parsed(R"({"b":1,"a":2,"\u00e9":3,"B":4,"a":5,"":6,"b":7})");
  ASSERT_TRUE(v.is_object());
  std::vector<std::string> keys;
  for (const Member& m : v.as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "B", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(v.find("a")->as_uint(), 5u);
  EXPECT_EQ(v.find("b")->as_uint(), 7u);
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(to_json_text(v), R"({"":6,"B":4,"a":5,"b":7,"é":3})");
}

// Large objects take another sort than small ones, and an object nested between the members of
// another shares the parser's key and value stacks with it: both must still keep the key order and
// the last of a repeated key, as an object built from the same members in text order does.
TEST(Value, KeepsKeyOrderAndLastValuesInLargeAndNestedObjects) {
  for (const int count : {3, 32, 33, 70}) {
    std::string text = "{";
    std::vector<Member> members;
    for (int i = count - 1; i >= 0; --i) {
      // The modulus makes keys repeat: with count 3 it is 2, so i = 2, 1, 0 gives k0, k1, k0, and
      // k0 must end up with the value 0.
      const std::string key = "k" + std::to_string(i % (count / 2 + 1));
      text += "\"" + key + "\":";
      if (i % 7 == 3) {
        text += R"({"z":1,"y":[{"x":2,"x":3}],"z":4})";
        members.push_back({key, parsed(R"({"y":[{"x":3}],"z":4})")});
      } else {
        text += std::to_string(i);
        members.push_back({key, i});
      }
      text += ",";
    }
    // Turns the comma after the last member into the closing brace.
    text.back() = '}';
    EXPECT_EQ(parsed(text), Value::from_members(members)) << text;
  }
}

TEST(Value, KeepsIntegersUnsignedAndDoublesApart) {
  struct Case {
    const char* text;
    Value::Kind kind;
  };
  // The pairs straddle the integer limits: 2^64-1 is still kUint and one more is a double; -2^63
  // is still kInt and one less is a double. "-0" is a double because an integer would lose the
  // sign.
  const Case cases[] = {
      {"0", Value::Kind::kUint},
      {"5", Value::Kind::kUint},
      {"18446744073709551615", Value::Kind::kUint},
      {"18446744073709551616", Value::Kind::kDouble},
      {"-1", Value::Kind::kInt},
      {"-9223372036854775808", Value::Kind::kInt},
      {"-9223372036854775809", Value::Kind::kDouble},
      {"-0", Value::Kind::kDouble},
      {"1.0", Value::Kind::kDouble},
      {"1e3", Value::Kind::kDouble},
      {"1E-3", Value::Kind::kDouble},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text).kind(), c.kind) << c.text;
  EXPECT_EQ(parsed("-9223372036854775808").as_int(), INT64_MIN);
  EXPECT_EQ(parsed("18446744073709551615").as_uint(), UINT64_MAX);
  EXPECT_TRUE(std::signbit(parsed("-0").as_double()));
  EXPECT_EQ(parsed("18446744073709551616").as_double(), 18446744073709551616.0);
  EXPECT_EQ(parsed("0.1").as_double(), 0.1);
  EXPECT_EQ(parsed("2.2250738585072011e-308").as_double(), 2.2250738585072011e-308);
  EXPECT_EQ(parsed("1e-400").as_double(), 0.0);
  // In C++ this is the int 0, which has no sign to keep, unlike the text "-0".
  EXPECT_EQ(Value(-0).kind(), Value::Kind::kUint);
  EXPECT_EQ(Value(static_cast<std::int64_t>(-7)).kind(), Value::Kind::kInt);
  EXPECT_EQ(Value(7), Value(7u));
}

TEST(Value, BuildsObjectsThatStaySorted) {
  Value v;
  v.set("zeta", 1);
  v.set("alpha", "x");
  v.set("mid", Value::empty_array());
  v.set("alpha", true);
  // find() gives access to the stored array itself, so the push shows up in v.
  v.find("mid")->push_back(nullptr);
  EXPECT_EQ(to_json_text(v), R"({"alpha":true,"mid":[null],"zeta":1})");
  EXPECT_EQ(v, parsed(R"({"zeta":1,"mid":[null],"alpha":true})"));
  EXPECT_EQ(Value::from_members({{"b", 1}, {"a", 2}, {"b", 3}}), parsed(R"({"a":2,"b":3})"));
}

TEST(Value, ParsesNestedDocumentsAndStrings) {
  const Value v = parsed(
      " \t\r\n[ {\"k\" : [true,false,null]} , \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\" "
      ", [] , {} ]\n");
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.as_array().size(), 4u);
  EXPECT_EQ(v.as_array()[1].as_string(), "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(to_json_text(v), R"([{"k":[true,false,null]},"\"\\/\b\f\n\r\té😀",[],{}])");
}

}  // namespace
}  // namespace kavri::json
