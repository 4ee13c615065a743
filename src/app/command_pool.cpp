#include "app/command_pool.h"

#include <utility>

namespace kavri::app {

class SerialLane::Place final : public LanePlace {
 public:
  Place(SerialLane& lane, std::uint64_t ticket) : lane_(lane), ticket_(ticket) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() override {
    if (!settled_) lane_.settle(ticket_, {});
  }

  void fill(std::function<void()> task) override {
    if (settled_) return;
    settled_ = true;
    lane_.settle(ticket_, std::move(task));
  }

 private:
  SerialLane& lane_;
  const std::uint64_t ticket_;
  bool settled_ = false;
};

std::unique_ptr<LanePlace> SerialLane::take_place() {
  std::lock_guard<std::mutex> hold(mutex_);
  queue_.emplace_back();
  return std::make_unique<Place>(*this, first_ticket_ + queue_.size() - 1);
}

void SerialLane::settle(std::uint64_t ticket, std::function<void()> task) {
  bool start = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Entry& entry = queue_[ticket - first_ticket_];
    entry.task = std::move(task);
    entry.settled = true;
    start = !running_ && head_ready();
    if (start) running_ = true;
  }
  if (start) workers_.post([this] { run_head(); });
}

bool SerialLane::head_ready() {
  while (!queue_.empty() && queue_.front().settled && !queue_.front().task) {
    queue_.pop_front();
    ++first_ticket_;
  }
  return !queue_.empty() && queue_.front().settled;
}

void SerialLane::run_head() {
  // Queues the next task however this one ends, a throw included (the pool catches it).
  struct Next {
    SerialLane* lane;
    ~Next() { lane->after_head(); }
  } next{this};
  // Declared after NEXT, so the task and what it owns are gone before the next one starts.
  std::function<void()> task;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    task = std::move(queue_.front().task);
    queue_.pop_front();
    ++first_ticket_;
  }
  task();
}

void SerialLane::after_head() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!head_ready()) {
      running_ = false;
      return;
    }
  }
  // Back through the pool's queue: tasks posted meanwhile get their turn on this worker first.
  workers_.post([this] { run_head(); });
}

Result<std::unique_ptr<CommandPool>> CommandPool::start(std::size_t workers) {
  auto started = BlockingPool::start("kavri-task", workers);
  if (!started) {
    return make_error("Не удалось запустить потоки команд: " + started.error().message);
  }
  return std::unique_ptr<CommandPool>(new CommandPool(std::move(started).value()));
}

void CommandPool::post(std::function<void()> task) { workers_->post(std::move(task)); }

}  // namespace kavri::app
