#include "base/blocking_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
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

TEST(BlockingPool, RunsJobsAtOnceUpToItsSize) {
  // Two jobs that each wait for the other can only finish when two threads serve them.
  BlockingPool pool("kavri-test-pool", 2);
  std::promise<void> first_started, second_started;
  std::promise<void> done_a, done_b;
  pool.post([&] {
    first_started.set_value();
    second_started.get_future().wait();
    done_a.set_value();
  });
  pool.post([&] {
    second_started.set_value();
    first_started.get_future().wait();
    done_b.set_value();
  });
  done_a.get_future().wait();
  done_b.get_future().wait();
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
