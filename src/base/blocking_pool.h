// A few named threads for jobs that block (name lookups, image decodes, folder walks), kept apart
// from the command pool so that a slow job never starves the commands.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavri {

class BlockingPool {
 public:
  // THREAD_NAME is at most 15 bytes (the system's limit), e.g. "kavri-resolve".
  BlockingPool(std::string thread_name, std::size_t threads);
  // Runs the jobs already posted to their end, then joins the threads.
  ~BlockingPool();

  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void post(std::function<void()> job);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kavri
