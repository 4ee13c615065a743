#include "base/blocking_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>

namespace kavri {
namespace {

std::string current_thread_name() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(BlockingPool, RunsJobsOnItsNamedThreads) {
  BlockingPool pool("kavri-test-pool", 2);
  std::promise<std::string> name;
  pool.post([&] { name.set_value(current_thread_name()); });
  EXPECT_EQ(name.get_future().get(), "kavri-test-pool");
}

// Long enough for any machine to start a thread, short of hanging the suite when none comes.
constexpr auto kPatience = std::chrono::seconds(30);

TEST(BlockingPool, RunsJobsAtOnceUpToItsSize) {
  // Two jobs that each wait for the other finish only when two threads serve them at once; a
  // third job, queued behind them, runs on one of those two threads and never on a third.
  BlockingPool pool("kavri-test-pool", 2);
  std::promise<void> first_started, second_started, third_ran;
  std::shared_future<void> first = first_started.get_future().share();
  std::shared_future<void> second = second_started.get_future().share();
  // Whether each of the first two met the other; read only once each job has said so, since the
  // third may run as soon as either of them returns.
  std::promise<bool> first_met_second, second_met_first;
  std::mutex mutex;
  std::set<pid_t> threads;  // kernel thread ids, which a thread that ended does not hand on soon
  const auto record = [&] {
    std::lock_guard lock(mutex);
    threads.insert(::gettid());
  };
  pool.post([&] {
    record();
    first_started.set_value();
    first_met_second.set_value(second.wait_for(kPatience) == std::future_status::ready);
  });
  pool.post([&] {
    record();
    second_started.set_value();
    second_met_first.set_value(first.wait_for(kPatience) == std::future_status::ready);
  });
  pool.post([&] {
    record();
    third_ran.set_value();
  });
  std::future<bool> first_met = first_met_second.get_future();
  std::future<bool> second_met = second_met_first.get_future();
  ASSERT_EQ(first_met.wait_for(2 * kPatience), std::future_status::ready);
  ASSERT_EQ(second_met.wait_for(2 * kPatience), std::future_status::ready);
  ASSERT_EQ(third_ran.get_future().wait_for(2 * kPatience), std::future_status::ready);
  EXPECT_TRUE(first_met.get());
  EXPECT_TRUE(second_met.get());
  std::lock_guard lock(mutex);
  EXPECT_EQ(threads.size(), 2u);
}

TEST(BlockingPool, FinishesQueuedJobsBeforeItEnds) {
  std::atomic<int> ran = 0;
  {
    BlockingPool pool("kavri-test-pool", 1);
    for (int i = 0; i < 50; ++i) pool.post([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace kavri
