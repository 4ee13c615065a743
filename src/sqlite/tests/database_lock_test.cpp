/*
 * Exercises the lock with real threads: one test checks the order of arrival, the other that
 * holders never overlap.
 */
#include "sqlite/database_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kavri {
namespace {

// Polls without a time limit, so a lock that failed to count its waiters would hang the test.
void wait_until_waiting(const DatabaseLock& lock, std::uint64_t count) {
  while (lock.waiting() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(DatabaseLock, GivesTheLockInTheOrderOfArrival) {
  DatabaseLock lock;
  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<std::thread> callers;
  {
    // Held to the end of the block; joining the callers inside it would wait forever.
    DatabaseLock::Guard held = lock.acquire();
    for (int caller = 1; caller <= 3; ++caller) {
      callers.emplace_back([&, caller] {
        DatabaseLock::Guard mine = lock.acquire();
        // A mutex of its own guards the vector, so recording does not rely on the lock under test.
        std::lock_guard<std::mutex> hold(order_mutex);
        order.push_back(caller);
      });
      // The next caller starts only once this one stands in the queue.
      wait_until_waiting(lock, static_cast<std::uint64_t>(caller));
    }
    EXPECT_TRUE(order.empty());
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lock.waiting(), 0u);
}

TEST(DatabaseLock, NeverLetsTwoHoldersOverlap) {
  DatabaseLock lock;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        DatabaseLock::Guard guard = lock.acquire();
        // fetch_add answers the count before the addition: 0 for a lone holder, 1 or more when
        // another is inside.
        if (inside.fetch_add(1) != 0) overlapped = true;
        inside.fetch_sub(1);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_FALSE(overlapped.load());
}

}  // namespace
}  // namespace kavri
