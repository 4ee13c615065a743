/*
 * Takes permits without a lock: a failed exchange reloads the count, and zero ends the loop before
 * any subtraction.
 */
#include "site_proxy/connection_permits.h"

namespace kavri::site_proxy {

std::optional<ConnectionPermits::Permit> ConnectionPermits::try_take() {
  std::size_t free = free_.load(std::memory_order_acquire);
  while (free > 0) {
    if (free_.compare_exchange_weak(free, free - 1, std::memory_order_acq_rel)) {
      return Permit(shared_from_this());
    }
  }
  return std::nullopt;
}

}  // namespace kavri::site_proxy
