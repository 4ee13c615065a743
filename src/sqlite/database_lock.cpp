#include "sqlite/database_lock.h"

namespace kavri {

DatabaseLock::Guard::~Guard() {
  if (lock_ != nullptr) lock_->release();
}

DatabaseLock::Guard DatabaseLock::acquire() {
  std::unique_lock<std::mutex> hold(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  turn_.wait(hold, [&] { return !held_ && now_serving_ == ticket; });
  held_ = true;
  return Guard(this);
}

void DatabaseLock::release() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    held_ = false;
    ++now_serving_;
  }
  // Every waiter checks its own ticket; only the next one in line goes on.
  turn_.notify_all();
}

std::uint64_t DatabaseLock::waiting() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return next_ticket_ - now_serving_ - (held_ ? 1 : 0);
}

DatabaseLock& database_lock() {
  // Leaked on purpose: commands may still run while static objects are destroyed at exit.
  static DatabaseLock* lock = new DatabaseLock();
  return *lock;
}

}  // namespace kavri
