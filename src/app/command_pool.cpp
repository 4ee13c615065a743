#include "app/command_pool.h"

#include <pthread.h>

#include <system_error>

namespace kavri::app {

Result<std::unique_ptr<CommandPool>> CommandPool::start(std::size_t workers) {
  std::unique_ptr<CommandPool> pool(new CommandPool());
  try {
    for (std::size_t i = 0; i < workers; ++i) {
      pool->workers_.emplace_back([raw = pool.get()] { raw->worker_main(); });
      pthread_setname_np(pool->workers_.back().native_handle(), "kavri-task");
    }
  } catch (const std::system_error& error) {
    // The destructor joins the workers that did start.
    return make_error(std::string("Не удалось запустить потоки команд: ") + error.what());
  }
  return pool;
}

CommandPool::~CommandPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  // Nothing is left once the workers have drained the queue; should a task slip in as the last
  // worker leaves, dropping it answers its caller.
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(queue_);
  }
}

void CommandPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void CommandPool::worker_main() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to drain
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // A handler that throws (out of memory on a huge answer) must not end the process; the
      // task's responder, destroyed with it, answers the caller.
    }
  }
}

}  // namespace kavri::app
