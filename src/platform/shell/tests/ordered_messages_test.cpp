// The order in which messages are handed on: a large one read elsewhere holds back what came
// after it until it is read; a small one with nothing before it goes at once; a large text that
// is no message is refused with the parser's own text, in its turn; a waiting text outlives its
// caller's memory.
#include "platform/shell/ordered_messages.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/bridge_message.h"

namespace kavri::platform {
namespace {

// Each route writes what it is given into handed_, so that list is the order in which messages
// were handed on. Jobs for the other thread and for the main thread stay in away_ and main_ until
// run_all, which lets a test look at the state between a message's arrival and its reading without
// real threads.
class OrderedMessagesTest : public ::testing::Test {
 protected:
  OrderedMessagesTest() {
    routes_.dispatch = [this](command::Invocation& invocation) {
      const json::Value* args = command::arguments_value(invocation.arguments);
      const json::Value* tag = args != nullptr ? args->find("tag") : nullptr;
      // The entry is "command:tag", or the bare command when there is no string tag. An empty tag
      // still leaves the colon.
      handed_.push_back(invocation.command +
                        (tag != nullptr && tag->is_string() ? ":" + tag->as_string() : ""));
      invocation.responder.answer(std::string("null"));
      return true;
    };
    routes_.page_operation = [this](const std::string& name, const json::Value&,
                                    command::Responder responder) {
      handed_.push_back(name);
      responder.answer(std::string("null"));
    };
  }

  OrderedMessages make(bool with_elsewhere) {
    OrderedMessages::Elsewhere elsewhere;
    // Without this assignment the function stays empty, which tells the queue that it has nowhere
    // else to read and must read large texts within take.
    if (with_elsewhere) elsewhere = [this](std::function<void()> job) { away_.push_back(job); };
    return OrderedMessages(routes_, elsewhere,
                           [this](std::function<void()> job) { main_.push_back(job); });
  }

  // A message of NAME whose text is at least kReadElsewhereBytes when LARGE.
  static std::string message(const std::string& name, const std::string& tag, bool large) {
    // The filler alone has the threshold's length, so the JSON around it brings the text past the
    // threshold whatever the name and tag are.
    const std::string filler = large ? std::string(kReadElsewhereBytes, 'x') : "";
    // The name and tag are pasted in unescaped, so they must hold no quote or backslash.
    return R"({"cmd":")" + name + R"(","args":{"tag":")" + tag + R"(","filler":")" + filler +
           "\"}}";
  }

  void take(OrderedMessages& messages, const std::string& text) {
    auto held = std::make_shared<std::string>(text);
    // The text is passed together with the shared owner of its memory, so it may be read after
    // this function returns. Refusals go into the same list as dispatched messages, which makes
    // their relative order visible; answers are dropped.
    messages.take(
        *held, held, [](command::Answer) {},
        [this](const std::string& why) { handed_.push_back("refused: " + why); });
  }

  // Runs the readings handed away, then what they posted back to the main thread.
  void run_all() {
    // The outer loop goes round again because a job run for the main thread may hand away a
    // further reading.
    while (!away_.empty() || !main_.empty()) {
      while (!away_.empty()) {
        auto job = away_.front();
        away_.pop_front();
        job();
      }
      while (!main_.empty()) {
        auto job = main_.front();
        main_.pop_front();
        job();
      }
    }
  }

  BridgeRoutes routes_;
  std::vector<std::string> handed_;
  std::deque<std::function<void()>> away_;
  std::deque<std::function<void()>> main_;
};

TEST_F(OrderedMessagesTest, WhatComesAfterALargeMessageWaitsForIt) {
  OrderedMessages messages = make(true);
  take(messages, message("save_persisted_state", "big", true));
  take(messages, message("apply_persisted_changes", "after", false));
  // A "plugin:" name goes to page_operation, which records no tag; its place in the list shows
  // that both routes share one order.
  take(messages, message("plugin:window|show", "", false));
  EXPECT_TRUE(handed_.empty()) << "nothing overtakes the message being read";
  EXPECT_EQ(away_.size(), 1u) << "only the large message is read elsewhere";
  run_all();
  EXPECT_EQ(handed_,
            (std::vector<std::string>{"save_persisted_state:big", "apply_persisted_changes:after",
                                      "plugin:window|show"}));
  take(messages, message("get_system_region", "alone", false));
  EXPECT_EQ(handed_.back(), "get_system_region:alone") << "nothing waits: handed on at once";
}

TEST_F(OrderedMessagesTest, WithoutElsewhereEveryMessageGoesAtOnce) {
  OrderedMessages messages = make(false);
  take(messages, message("save_persisted_state", "big", true));
  take(messages, message("get_system_region", "small", false));
  EXPECT_EQ(handed_,
            (std::vector<std::string>{"save_persisted_state:big", "get_system_region:small"}));
  // Both job lists stay empty, so even the large message was read inside take and the test needs
  // no run_all.
  EXPECT_TRUE(away_.empty());
  EXPECT_TRUE(main_.empty());
}

TEST_F(OrderedMessagesTest, ALargeTextThatIsNoMessageIsRefusedInItsTurn) {
  // Text after the closing brace spoils the JSON but keeps its size, so this too is read as a
  // large message.
  const std::string bad = message("save_persisted_state", "big", true) + " trailing";
  // The expected text comes from the parser itself, so the test does not depend on its wording.
  const std::string why = parse_bridge_message(bad).error().message;
  OrderedMessages messages = make(true);
  // A large message goes first so that the refusal has something to wait behind.
  take(messages, message("apply_persisted_changes", "first", true));
  take(messages, bad);
  take(messages, message("get_system_region", "last", false));
  run_all();
  EXPECT_EQ(handed_, (std::vector<std::string>{"apply_persisted_changes:first", "refused: " + why,
                                               "get_system_region:last"}));
}

TEST_F(OrderedMessagesTest, AWaitingTextOutlivesTheCallersMemory) {
  OrderedMessages messages = make(true);
  take(messages, message("save_persisted_state", "big", true));
  {
    std::string gone = message("apply_persisted_changes", "copied", false);
    // The null owner says that nobody keeps this text alive, so the queue has to copy it in order
    // to let it wait.
    messages.take(
        gone, nullptr, [](command::Answer) {}, [](const std::string&) {});
    // Overwritten before it is destroyed: a queue that had kept only a view would find question
    // marks here, not a message tagged "copied".
    gone.assign(gone.size(), '?');
  }
  run_all();
  EXPECT_EQ(handed_, (std::vector<std::string>{"save_persisted_state:big",
                                               "apply_persisted_changes:copied"}));
}

TEST_F(OrderedMessagesTest, AReadingThatEndsAfterTheQueueWentHandsNothingOn) {
  {
    OrderedMessages messages = make(true);
    take(messages, message("save_persisted_state", "big", true));
  }
  // The reading still lies in away_ although its queue was destroyed with the block above, so the
  // job must notice that and do nothing.
  run_all();
  EXPECT_TRUE(handed_.empty());
}

}  // namespace
}  // namespace kavri::platform
