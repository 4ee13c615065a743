/*
 * Checks the two pieces that carry a command to its answer: Responder, which hands exactly one
 * answer to its sink, and CommandPool, which runs posted tasks on worker threads. Most tests put
 * the object in an inner scope and look at the results after it, because the destructor is part of
 * what is tested: a responder answers for a dropped call there, and a pool finishes its tasks.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_pool.h"
#include "app/invocation.h"

namespace kavri::app {
namespace {

// Turns success and failure into one kind of string, so that a list of answers can be compared in
// one go.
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
  // Read after the responder is gone, so an extra answer from its destructor would be in the list
  // too.
  EXPECT_EQ(seen, std::vector<std::string>{"\"RU\""});
}

TEST(Responder, DroppedUnansweredItAnswersWithTheDropFailureOnce) {
  std::vector<std::string> seen;
  {
    Responder first("fetch_feed", [&](Answer a) { seen.push_back(text(a)); });
    Responder moved(std::move(first));
    Responder target("other", [&](Answer a) { seen.push_back(text(a)); });
    // The assignment drops "other" first, and the end of the scope then drops "fetch_feed". The
    // two moved-from responders must stay silent, or the list would hold more than two entries.
    target = std::move(moved);  // target's own call is dropped here
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"error: command other ended without an answer",
                                            "error: command fetch_feed ended without an answer"}));
}

TEST(Responder, AnswersRacingFromSeveralThreadsReachTheSinkOnce) {
  std::atomic<int> calls{0};
  Responder responder("load_persisted_state", [&](Answer) { calls.fetch_add(1); });
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Each thread takes its own copy of i, since the loop goes on changing the variable.
    threads.emplace_back([&responder, i] { responder.answer(std::to_string(i)); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), 1);
}

// Waits for a condition that must come true unless the pool is broken; the bound only keeps a
// broken pool from hanging the suite.
template <typename Predicate>
bool wait_for(std::mutex& mutex, std::condition_variable& cv, Predicate ready) {
  std::unique_lock lock(mutex);
  // The predicate is tested before the first wait, so a notification sent earlier is not missed;
  // the result is the predicate's last value.
  return cv.wait_for(lock, std::chrono::seconds(60), ready);
}

TEST(CommandPool, RunsTasksOnNamedWorkersNeverInlineAndSeveralAtOnce) {
  auto pool = CommandPool::start();
  ASSERT_TRUE(pool.ok()) << pool.error().message;
  std::mutex mutex;
  std::condition_variable cv;
  int started = 0;
  bool release = false;
  std::vector<std::string> names;
  const auto caller = std::this_thread::get_id();
  bool inline_run = false;
  // Every task blocks until all have started: only a pool that runs them at the same time lets
  // them through.
  for (std::size_t i = 0; i < kCommandWorkers; ++i) {
    pool.value()->post([&] {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      std::unique_lock lock(mutex);
      inline_run |= std::this_thread::get_id() == caller;
      names.emplace_back(name);
      ++started;
      cv.notify_all();
      // Waiting gives up the mutex, which lets the next task in to count itself; holding it would
      // stop the count at one.
      cv.wait(lock, [&] { return release; });
    });
  }
  // EXPECT and not ASSERT: leaving the test here would skip the release below, and the workers
  // would wait for it forever.
  EXPECT_TRUE(wait_for(mutex, cv, [&] { return started == int(kCommandWorkers); }));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  // Ends the pool and its tasks first, so that names and inline_run can be read without the lock.
  pool.value().reset();
  EXPECT_FALSE(inline_run);
  EXPECT_EQ(names, std::vector<std::string>(kCommandWorkers, "kavri-task"));
}

TEST(CommandPool, DrainsEveryPostedTaskBeforeItEnds) {
  std::atomic<int> ran{0};
  {
    auto pool = CommandPool::start(2);
    ASSERT_TRUE(pool.ok());
    CommandPool& runner = *pool.value();
    for (int i = 0; i < 50; ++i) {
      runner.post([&ran, &runner, i] {
        ran.fetch_add(1);
        // A task that posts another during the drain: that one runs too.
        if (i == 49) runner.post([&ran] { ran.fetch_add(1); });
      });
    }
  }
  // 50 tasks from the loop and the one posted by the last of them.
  EXPECT_EQ(ran.load(), 51);
}

TEST(CommandPool, ATaskThatThrowsLeavesTheWorkerRunning) {
  std::atomic<int> ran{0};
  {
    // With a single worker, the second task can run only if that same thread outlives the
    // exception.
    auto pool = CommandPool::start(1);
    ASSERT_TRUE(pool.ok());
    pool.value()->post([] { throw std::bad_alloc(); });
    pool.value()->post([&ran] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace kavri::app
