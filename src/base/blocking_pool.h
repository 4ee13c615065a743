// A few named threads that run posted jobs in order, several at once. The command pool is built
// over it, and so are the small pools for jobs that block (name lookups, image decodes, folder
// walks), kept apart from the command pool so that a slow job never starves the commands. Our own
// code over std::thread: the pool is a queue and a few threads, and no packaged pool names its
// threads or drains on destruction.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace kavri {

class BlockingPool {
 public:
  // THREAD_NAME is at most 15 bytes (the system's limit), e.g. "kavri-resolve". Throws
  // std::system_error when a thread cannot be started, after joining those that did.
  BlockingPool(std::string thread_name, std::size_t threads);
  // The same, with the system's text of the failure as a value instead of an exception.
  static Result<std::unique_ptr<BlockingPool>> start(std::string thread_name, std::size_t threads);
  // Runs the jobs already posted (and those they post) to their end, then joins the threads.
  ~BlockingPool();

  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Queues JOB for a thread; never runs it on the calling thread. A job that throws leaves its
  // thread running: whatever it owned is destroyed with it.
  void post(std::function<void()> job);

 private:
  void work();
  void stop_and_join();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kavri
