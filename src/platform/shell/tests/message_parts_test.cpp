// A large message posted in parts: kept in order under its token until its last part, each
// message on its own, a bounded number of them and of bytes, an unknown token refused.
#include "platform/shell/message_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri::platform {
namespace {

TEST(MessageParts, PartsComeBackInOrderAsOneTextUnderTheirOwnToken) {
  MessageParts parts;
  auto first = parts.start("{\"cmd\":");
  auto second = parts.start("other ");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value().size(), 32u);
  EXPECT_NE(first.value(), second.value());
  ASSERT_TRUE(parts.append(first.value(), "\"echo\","));
  ASSERT_TRUE(parts.append(second.value(), "text"));
  ASSERT_TRUE(parts.append(first.value(), ""));
  auto whole = parts.finish(first.value(), "\"args\":{}}");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole.value(), "{\"cmd\":\"echo\",\"args\":{}}");
  // A finished message is gone; the other is untouched.
  EXPECT_FALSE(parts.finish(first.value(), ""));
  EXPECT_EQ(parts.finish(second.value(), "!").value(), "other text!");
  EXPECT_EQ(parts.size(), 0u);
}

TEST(MessageParts, AnUnknownTokenAndAMessagePastItsBoundAreRefused) {
  MessageParts parts(10);
  EXPECT_FALSE(parts.append("0123456789abcdef0123456789abcdef", "x"));
  EXPECT_FALSE(parts.finish("0123456789abcdef0123456789abcdef", "x"));
  EXPECT_FALSE(parts.start(std::string(11, 'x')));
  auto token = parts.start(std::string(6, 'x'));
  ASSERT_TRUE(token);
  ASSERT_TRUE(parts.append(token.value(), "yyyy"));
  // Past ten bytes the message is let go of: its token is unknown from then on.
  auto refused = parts.append(token.value(), "z");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "the message is larger than the host takes");
  EXPECT_EQ(parts.size(), 0u);
  EXPECT_EQ(parts.finish(token.value(), "").error().message,
            "no message is being posted under this address");
}

TEST(MessageParts, AMessageStartedPastTheBoundLetsGoOfTheOneStartedLongestAgo) {
  MessageParts parts;
  std::vector<std::string> tokens;
  for (std::size_t at = 0; at <= MessageParts::kMaxPending; ++at) {
    tokens.push_back(parts.start(std::to_string(at)).value());
  }
  EXPECT_EQ(parts.size(), MessageParts::kMaxPending);
  EXPECT_FALSE(parts.finish(tokens.front(), ""));
  for (std::size_t at = 1; at < tokens.size(); ++at) {
    EXPECT_EQ(parts.finish(tokens[at], "").value(), std::to_string(at));
  }
}

}  // namespace
}  // namespace kavri::platform
