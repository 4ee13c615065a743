#include "base/blocking_pool.h"

#include <pthread.h>

#include <system_error>

namespace kavri {

BlockingPool::BlockingPool(std::string thread_name, std::size_t threads) {
  if (thread_name.size() > 15) thread_name.resize(15);
  threads_.reserve(threads);
  try {
    for (std::size_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this, thread_name] {
        pthread_setname_np(pthread_self(), thread_name.c_str());
        work();
      });
    }
  } catch (...) {
    // No destructor runs for a constructor that throws: the started threads are joined here.
    stop_and_join();
    throw;
  }
}

Result<std::unique_ptr<BlockingPool>> BlockingPool::start(std::string thread_name,
                                                          std::size_t threads) {
  try {
    return std::make_unique<BlockingPool>(std::move(thread_name), threads);
  } catch (const std::system_error& error) {
    return make_error(error.what());
  }
}

BlockingPool::~BlockingPool() {
  stop_and_join();
  // Nothing is left once the threads have drained the queue; should a job slip in as the last
  // thread leaves, dropping it here lets whatever it owned answer its caller.
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(jobs_);
  }
}

void BlockingPool::stop_and_join() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

void BlockingPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void BlockingPool::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left to drain
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // A job that throws (out of memory on a huge answer) must not end the process; the job,
      // destroyed here, lets go of what it held (a command's responder answers its caller).
    }
  }
}

}  // namespace kavri
