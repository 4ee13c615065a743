// Large answers go to the page by the page scheme, read once; small ones and failures stay in
// the reply itself.
#include "platform/shell/answer_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/shell/bridge_message.h"

namespace kavri::platform {
namespace {

TEST(PageReply, SmallAnswersAndFailuresStayInTheReply) {
  AnswerHandover handover;
  struct Case {
    command::Answer answer;
    std::string reply;
  };
  const std::string just_below(kHandedOverAnswerBytes - 1, 'x');
  const Case cases[] = {
      {std::string("null"), "1null"},
      {std::string(just_below), "1" + just_below},
      {make_error(std::string(kHandedOverAnswerBytes, 'e')),
       "0" + std::string(kHandedOverAnswerBytes, 'e')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_reply(c.answer, &handover, "kavri://app"), c.reply);
  }
  EXPECT_EQ(handover.size(), 0u);
}

TEST(PageReply, ALargeAnswerIsReadOnceFromItsAddress) {
  AnswerHandover handover;
  const std::string text = "[\"" + std::string(kHandedOverAnswerBytes, 'x') + "\"]";
  const std::string reply = page_reply(std::string(text), &handover, "kavri://app");
  const std::string prefix = "2kavri://app" + std::string(kAnswerPath);
  ASSERT_TRUE(reply.starts_with(prefix)) << reply.substr(0, 80);
  EXPECT_EQ(reply.size(), prefix.size() + 32);  // 128 random bits as hex

  const std::string path = reply.substr(std::string("2kavri://app").size());
  EXPECT_EQ(handover.take(path), text);
  EXPECT_EQ(handover.take(path), std::nullopt);
  EXPECT_EQ(handover.size(), 0u);
}

TEST(AnswerHandover, EachAnswerHasItsOwnPathAndAFreshPageNone) {
  AnswerHandover handover;
  const std::string first = handover.put("1");
  const std::string second = handover.put("2");
  EXPECT_NE(first, second);
  EXPECT_EQ(handover.take(std::string(kAnswerPath) + "0123"), std::nullopt);
  EXPECT_EQ(handover.take(second), "2");
  handover.clear();
  EXPECT_EQ(handover.take(first), std::nullopt);
}

}  // namespace
}  // namespace kavri::platform
