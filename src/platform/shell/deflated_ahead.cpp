/*
 * Deflates a part on a worker while the main thread may claim it at any moment; the mutex guards
 * only the flag and the result, and taken_ never goes back to false.
 */
#include "platform/shell/deflated_ahead.h"

#include <zlib.h>

#include <utility>

namespace kavri::platform {

std::string zlib_deflated(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  const int done =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()), 1);
  // compress2 fails only without memory or with a buffer under compressBound's size.
  if (done != Z_OK) return {};
  out.resize(size);
  return out;
}

void DeflatedAhead::make(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (taken_) return;
  }
  // Runs outside the lock, so take() never waits for the compression.
  std::string deflated = zlib_deflated(bytes);
  if (deflated.empty()) return;
  auto made = std::make_shared<const std::string>(std::move(deflated));
  std::lock_guard lock(mutex_);
  // Checked again because take() may have come during the deflating.
  if (!taken_) deflated_ = std::move(made);
}

std::shared_ptr<const std::string> DeflatedAhead::take() {
  std::lock_guard lock(mutex_);
  taken_ = true;
  return std::move(deflated_);
}

}  // namespace kavri::platform
