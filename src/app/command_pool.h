// The command pool: the worker threads "kavri-task" on which task commands run, a blocking pool
// behind the task runner the handlers are given. A task may block (dialogs, the network, the
// database lock), so there are enough workers for several such commands at once; tasks beyond
// that wait in order.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "app/command_services.h"
#include "base/blocking_pool.h"
#include "base/result.h"

namespace kavri::app {

inline constexpr std::size_t kCommandWorkers = 8;

class CommandPool final : public TaskRunner {
 public:
  // Starts WORKERS threads; fails with the system's text when one cannot be started.
  static Result<std::unique_ptr<CommandPool>> start(std::size_t workers = kCommandWorkers);

  // Runs every task already posted (and those they post), then joins the workers.
  ~CommandPool() override = default;
  CommandPool(const CommandPool&) = delete;
  CommandPool& operator=(const CommandPool&) = delete;

  // Queues TASK for a worker; never runs it on the calling thread. A task that throws leaves
  // its worker running, and its responder, destroyed with it, answers the caller.
  void post(std::function<void()> task) override;

 private:
  explicit CommandPool(std::unique_ptr<BlockingPool> workers) : workers_(std::move(workers)) {}

  std::unique_ptr<BlockingPool> workers_;
};

}  // namespace kavri::app
