/*
 * Drives a Responder through a repeated answer, a drop without an answer and a race between
 * threads. Each test passes a sink that records or counts its calls, then checks that one call of
 * the page yields one answer. The recording vectors are declared outside the inner blocks, because
 * a destructor there may still call the sink.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "command/invocation.h"

namespace kavri::command {
namespace {

std::string text(const Answer& answer) {
  return answer.ok() ? answer.value() : "error: " + answer.error().message;
}

TEST(Responder, TakesOnlyTheFirstAnswer) {
  std::vector<std::string> seen;
  {
    Responder responder("get_system_region", [&](Answer a) { seen.push_back(text(a)); });
    EXPECT_FALSE(responder.answered());
    responder.answer(std::string("\"RU\""));
    responder.answer(make_error("late"));
    EXPECT_TRUE(responder.answered());
  }
  EXPECT_EQ(seen, std::vector<std::string>{"\"RU\""});
}

TEST(Responder, DroppedUnansweredItAnswersWithTheDropFailureOnce) {
  std::vector<std::string> seen;
  {
    Responder first("fetch_feed", [&](Answer a) { seen.push_back(text(a)); });
    Responder moved(std::move(first));
    Responder target("other", [&](Answer a) { seen.push_back(text(a)); });
    target = std::move(moved);  // target's own call is dropped here
  }
  // Assignment drops the target's old state first, so "other" fails before "fetch_feed", which
  // fails at the end of the block. The two moved-from responders hold no state and add nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"error: command other ended without an answer",
                                            "error: command fetch_feed ended without an answer"}));
}

TEST(Responder, AnswersRacingFromSeveralThreadsReachTheSinkOnce) {
  std::atomic<int> calls{0};
  Responder responder("load_persisted_state", [&](Answer) { calls.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&responder, i] { responder.answer(std::to_string(i)); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), 1);
}

}  // namespace
}  // namespace kavri::command
