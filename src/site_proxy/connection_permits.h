// The bound of 32 connections served at once. The accept loop never waits for a permit: a
// connection that finds none free is closed at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace kavri::site_proxy {

inline constexpr std::size_t kMaxServedConnections = 32;

class ConnectionPermits : public std::enable_shared_from_this<ConnectionPermits> {
 public:
  explicit ConnectionPermits(std::size_t permits) : free_(permits) {}
  ConnectionPermits(const ConnectionPermits&) = delete;
  ConnectionPermits& operator=(const ConnectionPermits&) = delete;

  // Held from a connection's acceptance to its end; given back however the connection ends.
  class Permit {
   public:
    explicit Permit(std::shared_ptr<ConnectionPermits> owner) : owner_(std::move(owner)) {}
    Permit(Permit&&) noexcept = default;
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (owner_) owner_->free_.fetch_add(1, std::memory_order_release);
    }

   private:
    std::shared_ptr<ConnectionPermits> owner_;
  };

  // A permit when one is free; never waits. The permits must be owned by a shared_ptr.
  std::optional<Permit> try_take();

  std::size_t free_count() const { return free_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::size_t> free_;
};

}  // namespace kavri::site_proxy
