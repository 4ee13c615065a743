#include "platform/shell/bridge_message.h"

#include <gtest/gtest.h>

#include "json/parse.h"

namespace kavri::platform {
namespace {

TEST(BridgeMessage, ReadsCommandAndArguments) {
  auto message = parse_bridge_message(R"({"cmd":"fetch_feed","args":{"url":"u","force":true}})");
  ASSERT_TRUE(message.ok()) << message.error().message;
  EXPECT_EQ(message->command, "fetch_feed");
  const auto* args = std::get_if<json::Value>(&message->arguments);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(*args, json::parse_value(R"({"force":true,"url":"u"})").value());
}

TEST(BridgeMessage, AbsentArgumentsAreAnEmptyObject) {
  auto message = parse_bridge_message(R"({"cmd":"get_system_region"})");
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(std::get<json::Value>(message->arguments), json::Value::empty_object());
}

TEST(BridgeMessage, BytesMarkerGivesABytesPayload) {
  auto message = parse_bridge_message(R"({"cmd":"save_export_file","bytes":true})");
  ASSERT_TRUE(message.ok());
  EXPECT_TRUE(std::holds_alternative<command::BytesPayload>(message->arguments));
}

TEST(BridgeMessage, RefusesWhatIsNotACommand) {
  for (const char* text :
       {"", "\"fetch_feed\"", "[]", "{}", R"({"cmd":1})", R"({"cmd":"x","args":[]})",
        R"({"cmd":"x","args":"a"})", R"({"cmd":"x","bytes":false})",
        R"({"cmd":"x","bytes":true,"args":{}})", R"({"cmd":"x"} trailing)"}) {
    EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
  }
}

TEST(BridgeMessage, LargeArgumentsPassWhole) {
  std::string content(150u << 20, 'a');
  content[12345] = 'z';
  auto message = parse_bridge_message(R"({"cmd":"write_automatic_backup","args":{"content":")" +
                                      content + "\"}}");
  ASSERT_TRUE(message.ok());
  const json::Value* value = std::get<json::Value>(message->arguments).find("content");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->as_string(), content);
}

TEST(BridgeReply, MarksSuccessAndFailure) {
  EXPECT_EQ(reply_text(command::Answer(std::string("{\"a\":1}"))), "1{\"a\":1}");
  EXPECT_EQ(reply_text(command::Answer(std::string("null"))), "1null");
  EXPECT_EQ(reply_text(command::Answer(make_error("Command x not found"))), "0Command x not found");
  EXPECT_EQ(reply_text(command::Answer(make_error(""))), "0");
}

TEST(BridgeOrigin, OnlyTheOriginItself) {
  struct Case {
    const char* address;
    bool on;
  } cases[] = {
      {"kavri://app", true},
      {"kavri://app/", true},
      {"kavri://app/index.html", true},
      {"kavri://app?x", true},
      {"kavri://app#top", true},
      {"kavri://app.evil/", false},
      {"kavri://appx/", false},
      {"kavri://ap/", false},
      {"kavri://app:80/", false},
      {"https://kavri://app/", false},
      {"http://kavri.app/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(address_on_origin(c.address, "kavri://app"), c.on) << c.address;
  }
  EXPECT_FALSE(address_on_origin("kavri://app/", ""));
}

}  // namespace
}  // namespace kavri::platform
