// Where decode jobs run: threads of their own ("kavri-image"), so that a decode occupies a
// command thread only while the command waits for it. The command holds a permit of the
// image-job limit around each job, so these threads never queue more than that.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"

namespace kavri::media {

using ImageJob = std::function<Result<std::string>()>;

// Runs a job away from the caller's thread and waits for it.
class ImageJobRunner {
 public:
  virtual ~ImageJobRunner() = default;
  // The job's result; nothing when the job ended without one (it threw, or the runner stopped).
  virtual std::optional<Result<std::string>> run_and_wait(ImageJob job) = 0;
};

class ImageJobThreads final : public ImageJobRunner {
 public:
  explicit ImageJobThreads(int threads);
  ~ImageJobThreads() override;  // drops queued jobs (their callers get nothing) and joins
  ImageJobThreads(const ImageJobThreads&) = delete;
  ImageJobThreads& operator=(const ImageJobThreads&) = delete;

  std::optional<Result<std::string>> run_and_wait(ImageJob job) override;

 private:
  struct Queued {
    ImageJob job;
    std::promise<std::optional<Result<std::string>>> result;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process's decode threads, one per image-job permit, started on first use.
ImageJobRunner& process_image_job_runner();

}  // namespace kavri::media
