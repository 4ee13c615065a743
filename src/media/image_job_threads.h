// Where decode jobs run: a blocking pool of their own ("kavri-image"), so that a decode occupies
// a command thread only while the command waits for it. The command holds a permit of the
// image-job limit around each job, so the pool never queues more than that.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/blocking_pool.h"
#include "base/result.h"

namespace kavri::media {

using ImageJob = std::function<Result<std::string>()>;

// Runs a job away from the caller's thread and waits for it.
class ImageJobRunner {
 public:
  virtual ~ImageJobRunner() = default;
  // The job's result; nothing when the job ended without one (it threw).
  virtual std::optional<Result<std::string>> run_and_wait(ImageJob job) = 0;
};

class ImageJobThreads final : public ImageJobRunner {
 public:
  explicit ImageJobThreads(int threads) : pool_("kavri-image", static_cast<std::size_t>(threads)) {}
  std::optional<Result<std::string>> run_and_wait(ImageJob job) override;

 private:
  BlockingPool pool_;
};

}  // namespace kavri::media
