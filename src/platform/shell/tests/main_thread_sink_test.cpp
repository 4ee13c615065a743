// The bridge's sink: a task's answer reaches its target on the main thread, and the target is let
// go of there even when the task's thread drops its responder last.
#include "platform/shell/main_thread_sink.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace kavri::platform {
namespace {

// Stands for WebKit's reply: records the threads it is answered and destroyed on.
struct Recorder {
  struct Seen {
    std::thread::id answered;
    std::thread::id destroyed;
    std::string text;
  };
  std::shared_ptr<Seen> seen;
  explicit Recorder(std::shared_ptr<Seen> s) : seen(std::move(s)) {}
  ~Recorder() { seen->destroyed = std::this_thread::get_id(); }
  void answer(const command::Answer& answer) {
    seen->answered = std::this_thread::get_id();
    seen->text = answer ? answer.value() : answer.error().message;
  }
};

class MainThreadSink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override { g_main_context_release(g_main_context_default()); }

  static void turn_until(const std::function<bool()>& done) {
    while (!done()) g_main_context_iteration(nullptr, TRUE);
  }
};

TEST_F(MainThreadSink, TaskAnswerIsGivenAndLetGoOfOnTheMainThread) {
  auto seen = std::make_shared<Recorder::Seen>();
  command::Responder responder("task", main_thread_sink(std::make_shared<Recorder>(seen)));
  std::promise<void> delivered;
  std::future<void> delivered_done = delivered.get_future();
  // The task answers, waits until the main thread has handed the answer on, and only then
  // drops its responder: the order in which a copied hold would be released last off main.
  std::thread task([responder = std::move(responder), &delivered_done]() mutable {
    responder.answer(std::string("42"));
    delivered_done.wait();
    command::Responder gone = std::move(responder);
  });
  turn_until([&] { return seen->answered != std::thread::id(); });
  delivered.set_value();
  task.join();
  // Nothing is left to the task's thread: the target went with the job on the main thread.
  EXPECT_EQ(seen->answered, std::this_thread::get_id());
  EXPECT_EQ(seen->destroyed, std::this_thread::get_id());
  EXPECT_EQ(seen->text, "42");
}

TEST_F(MainThreadSink, MainThreadAnswerAndDropAreImmediate) {
  auto seen = std::make_shared<Recorder::Seen>();
  {
    command::Responder responder("sync", main_thread_sink(std::make_shared<Recorder>(seen)));
    responder.answer(std::string("null"));
    EXPECT_EQ(seen->text, "null");
    EXPECT_EQ(seen->destroyed, std::this_thread::get_id());
  }
  auto dropped = std::make_shared<Recorder::Seen>();
  {
    command::Responder responder("unanswered",
                                 main_thread_sink(std::make_shared<Recorder>(dropped)));
  }
  EXPECT_EQ(dropped->text, "command unanswered ended without an answer");
  EXPECT_EQ(dropped->destroyed, std::this_thread::get_id());
}

}  // namespace
}  // namespace kavri::platform
