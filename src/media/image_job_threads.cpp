/*
 * Hands a job to the pool and blocks the caller on a future until a pool thread has filled in the
 * outcome.
 */
#include "media/image_job_threads.h"

#include <future>
#include <memory>

#include "media/media_limits.h"

namespace kavri::media {

std::optional<Result<std::string>> ImageJobThreads::run_and_wait(ImageJob job) {
  using Outcome = std::optional<Result<std::string>>;
  // Shared so that the promise outlives set_value even if the waiter returns first.
  auto outcome = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> done = outcome->get_future();
  pool_.post([job = std::move(job), outcome] {
    try {
      outcome->set_value(job());
    } catch (...) {
      outcome->set_value(std::nullopt);  // an abnormal end, reported as a failed processing
    }
  });
  return done.get();
}

}  // namespace kavri::media
