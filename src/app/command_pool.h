// The command pool: the worker threads "kavri-task" on which task commands run, a blocking pool
// behind the task runner the handlers are given. A task may block (dialogs, the network), so
// there are enough workers for several such commands at once; tasks beyond that wait in order.
//
// The database commands have a lane of their own on the same workers: they run one at a time,
// in the order in which they arrived, and one that waits for its turn holds no worker. The
// database lock lets only one of them work at a time anyway; were each to wait for it on a worker
// of its own, eight of them behind a long move would stall every feed, image and dialog command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "app/command_services.h"
#include "base/blocking_pool.h"
#include "base/result.h"

namespace kavri::app {

inline constexpr std::size_t kCommandWorkers = 8;

// Runs the tasks of its places one after another in the order the places were taken, each on a
// worker of the pool once the one before it has ended and it has been filled. A place waiting
// for its turn or for its task occupies no thread.
class SerialLane final : public CommandLane {
 public:
  explicit SerialLane(BlockingPool& workers) : workers_(workers) {}
  SerialLane(const SerialLane&) = delete;
  SerialLane& operator=(const SerialLane&) = delete;

  std::unique_ptr<LanePlace> take_place() override;

 private:
  class Place;
  struct Entry {
    std::function<void()> task;
    bool settled = false;  // filled, or given up (then without a task)
  };

  void settle(std::uint64_t ticket, std::function<void()> task);
  // Under the mutex: drops the given-up places at the head; whether a filled one is there.
  bool head_ready();
  // Runs the task at the head, then hands the worker back and queues the next one that is ready.
  void run_head();
  void after_head();

  BlockingPool& workers_;
  std::mutex mutex_;
  std::deque<Entry> queue_;
  std::uint64_t first_ticket_ = 0;  // the ticket of queue_.front()
  bool running_ = false;
};

class CommandPool final : public TaskRunner {
 public:
  // Starts WORKERS threads; fails with the system's text when one cannot be started.
  static Result<std::unique_ptr<CommandPool>> start(std::size_t workers = kCommandWorkers);

  // Runs every task already posted (and those they post, on the lane too), then joins the
  // workers.
  ~CommandPool() override = default;
  CommandPool(const CommandPool&) = delete;
  CommandPool& operator=(const CommandPool&) = delete;

  // Queues TASK for a worker; never runs it on the calling thread. A task that throws leaves
  // its worker running, and its responder, destroyed with it, answers the caller.
  void post(std::function<void()> task) override;

  // The lane of the database commands, on these workers.
  CommandLane& database_lane() { return lane_; }

 private:
  explicit CommandPool(std::unique_ptr<BlockingPool> workers)
      : lane_(*workers), workers_(std::move(workers)) {}

  // Declared first so that it outlives the workers' drain, whose tasks may still use it.
  SerialLane lane_;
  std::unique_ptr<BlockingPool> workers_;
};

}  // namespace kavri::app
