// The one process-wide lock of the library database. Every command that reads or writes the
// library or the database's placement holds it for its whole work, so no two of them overlap.
// It is first come, first served: callers get it in the order in which they began to wait.
// The dispatcher hands every database command its turn on a lane of its own (app/command_pool.h),
// so a command waiting for the lock holds no thread; the blocking wait here is what the lane's
// head meets behind a holder outside the lane, and what direct callers (tests) meet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kavri {

class DatabaseLock {
 public:
  // Holding the lock; destroying the guard releases it.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

   private:
    friend class DatabaseLock;
    explicit Guard(DatabaseLock* lock) : lock_(lock) {}
    DatabaseLock* lock_;
  };

  DatabaseLock() = default;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;

  // Waits until every earlier caller has had and released the lock. Never fails, no time-out.
  [[nodiscard]] Guard acquire();

  // How many callers wait for the lock (not counting the holder).
  std::uint64_t waiting() const;
  // Whether a caller holds the lock now.
  bool held() const;

 private:
  void release();

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t now_serving_ = 0;
  bool held_ = false;
};

// The process-wide lock, created on first use and never destroyed.
DatabaseLock& database_lock();

inline DatabaseLock::Guard acquire_database_lock() { return database_lock().acquire(); }

}  // namespace kavri
