/*
 * Checks how text from the page becomes a command with arguments, how an answer becomes reply
 * text, and which addresses count as the app's own origin. Parsed arguments come back as one of
 * several alternatives: a JSON value, a bytes marker, or, for large messages, a deferred object
 * pointing into the message text. The large-message tests take the plain JSON parser as the
 * reference, so both ways of reading must agree on values and on error text.
 */
#include "platform/shell/bridge_message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/parse.h"

namespace kavri::platform {
namespace {

TEST(BridgeMessage, ReadsCommandAndArguments) {
  auto message = parse_bridge_message(R"({"cmd":"fetch_feed","args":{"url":"u","force":true}})");
  ASSERT_TRUE(message.ok()) << message.error().message;
  EXPECT_EQ(message->command, "fetch_feed");
  const auto* args = std::get_if<json::Value>(&message->arguments);
  ASSERT_NE(args, nullptr);
  // The keys stand here in the other order, so the comparison must not depend on member order.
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

// "bytes" is accepted only as true and only without "args": false is refused rather than read as
// absent, and the two together are refused as well.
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
  // One differing byte inside the run makes a shifted or reordered copy show, which equal letters
  // alone would hide.
  content[12345] = 'z';
  // The joined text is a temporary that ends with this statement, while the arguments are read
  // further down. Parsed without a second argument, the message must therefore not depend on the
  // caller's text staying alive.
  auto message = parse_bridge_message(R"({"cmd":"write_automatic_backup","args":{"content":")" +
                                      content + "\"}}");
  ASSERT_TRUE(message.ok());
  const json::Value* args = command::arguments_value(message->arguments);
  ASSERT_NE(args, nullptr);
  const json::Value* value = args->find("content");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->as_string(), content);
}

// A large message keeps its arguments as text; what it gives is what parsing it whole gives,
// and what it refuses is refused with the same text.
TEST(BridgeMessage, LargeMessagesAnswerAsSmallOnes) {
  const std::string filler = "\"f\":\"" + std::string(kDeferredMessageBytes, 'x') + "\"";
  // Covers members in either order, repeated keys, a large member outside "args", a number beyond
  // double's range, and broken syntax behind the filler. "\xC3" appears twice on purpose: in the
  // raw string it is a bad escape, in the ordinary one a lone UTF-8 lead byte. Where an array
  // needs a bare string, substr(4) drops the filler's key and colon.
  const std::string texts[] = {
      R"({"cmd":"c","args":{)" + filler + R"(,"a":1}})",
      R"({"args":{)" + filler + R"(,"a":1},"cmd":"c"})",
      R"({"cmd":"c","args":{"a":1},"args":{)" + filler + R"(,"a":2}})",
      R"({"cmd":"c","cmd":"d","args":{)" + filler + R"(}})",
      R"({"cmd":"c","other":[)" + filler.substr(4) + R"(],"args":{"a":1}})",
      R"({"cmd":"c","args":{)" + filler + R"(,"a":1e400}})",
      R"({"cmd":"c","args":{)" + filler + R"(,"a":[1,]}})",
      R"({"cmd":"c","args":{)" + filler + R"(,"a":"\xC3"}})",
      R"({"cmd":"c","args":{)" + filler + ",\"a\":\"\xC3\"}}",
      R"({"cmd":"c","args":{)" + filler + R"(}} x)",
      R"({"cmd":"c","args":[)" + filler.substr(4) + R"(]})",
      R"({"cmd":"c","bytes":true,"pad":")" + std::string(kDeferredMessageBytes, 'x') + R"("})",
  };
  for (const std::string& text : texts) {
    const auto tree = json::parse_value(text);
    auto message = parse_bridge_message(text);
    const std::string shown = text.substr(0, 40);
    if (!tree.ok()) {
      ASSERT_FALSE(message.ok()) << shown;
      EXPECT_EQ(message.error().message, "bridge message is not JSON: " + tree.error().message);
      continue;
    }
    const json::Value* args = tree->find("args");
    // In this table "bytes" occurs only as true and without "args", so its presence alone means
    // the message is accepted.
    if (tree->find("bytes") != nullptr || args == nullptr || !args->is_object()) {
      EXPECT_EQ(message.ok(), tree->find("bytes") != nullptr) << shown;
      continue;
    }
    ASSERT_TRUE(message.ok()) << shown << message.error().message;
    EXPECT_EQ(message->command, tree->find("cmd")->as_string()) << shown;
    const json::Value* read = command::arguments_value(message->arguments);
    ASSERT_NE(read, nullptr) << shown;
    EXPECT_EQ(*read, *args) << shown;
  }
}

TEST(BridgeMessage, LargeArgumentsStayInTheMessage) {
  const std::string text =
      R"({"cmd":"c","args":{"f":")" + std::string(kDeferredMessageBytes, 'x') + R"("}})";
  auto message = parse_bridge_message(text, std::make_shared<int>(0));
  ASSERT_TRUE(message.ok());
  const auto* deferred = std::get_if<json::DeferredObject>(&message->arguments);
  ASSERT_NE(deferred, nullptr);
  // The opening brace of the arguments is at offset 18, after {"cmd":"c","args": in the text. The
  // view ends before the message's own closing brace, hence 18 + 1 = 19 bytes fewer than the
  // whole. Comparing pointers proves that nothing was copied.
  EXPECT_EQ(deferred->text.data(), text.data() + 18);
  EXPECT_EQ(deferred->text.size(), text.size() - 19);
}

TEST(BridgeReply, MarksSuccessAndFailure) {
  EXPECT_EQ(reply_text(command::Answer(std::string("{\"a\":1}"))), "1{\"a\":1}");
  EXPECT_EQ(reply_text(command::Answer(std::string("null"))), "1null");
  EXPECT_EQ(reply_text(command::Answer(make_error("Command x not found"))), "0Command x not found");
  // An empty error still gives the mark, so a failure is never an empty reply.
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
