/*
 * Counts free permits under one mutex, with waiters sleeping on a condition variable.
 */
#include "media/image_job_permits.h"

#include "media/media_limits.h"

namespace kavri::media {

std::optional<ImageJobPermits::Permit> ImageJobPermits::acquire() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || available_ > 0; });
  // Closing wins over a free permit, so no new job starts after it.
  if (closed_) return std::nullopt;
  --available_;
  return Permit(this);
}

void ImageJobPermits::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // All waiters must wake to see the closure, whereas one returned permit serves one waiter.
  changed_.notify_all();
}

void ImageJobPermits::give_back() {
  {
    std::lock_guard lock(mutex_);
    ++available_;
  }
  changed_.notify_one();
}

}  // namespace kavri::media
