// The command pool: the worker threads "kavri-task" on which task commands run. A task may block
// (dialogs, the network, the database lock), so there are enough workers for several such
// commands at once; tasks beyond that wait in order. Our own code over std::thread: the pool is
// a queue and a few threads, and no packaged pool names its threads or drains on destruction.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/command_services.h"
#include "base/result.h"

namespace kavri::app {

inline constexpr std::size_t kCommandWorkers = 8;

class CommandPool final : public TaskRunner {
 public:
  // Starts WORKERS threads; fails with the system's text when one cannot be started.
  static Result<std::unique_ptr<CommandPool>> start(std::size_t workers = kCommandWorkers);

  // Runs every task already posted (and those they post), then joins the workers.
  ~CommandPool() override;
  CommandPool(const CommandPool&) = delete;
  CommandPool& operator=(const CommandPool&) = delete;

  // Queues TASK for a worker; never runs it on the calling thread.
  void post(std::function<void()> task) override;

 private:
  CommandPool() = default;
  void worker_main();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kavri::app
