#include "media/image_job_threads.h"

#include <pthread.h>

#include "media/media_limits.h"

namespace kavri::media {

ImageJobThreads::ImageJobThreads(int threads) {
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      pthread_setname_np(pthread_self(), "kavri-image");
      work();
    });
  }
}

ImageJobThreads::~ImageJobThreads() {
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (Queued& queued : dropped) queued.result.set_value(std::nullopt);
  for (std::thread& thread : threads_) thread.join();
}

std::optional<Result<std::string>> ImageJobThreads::run_and_wait(ImageJob job) {
  std::future<std::optional<Result<std::string>>> result;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return std::nullopt;
    queue_.push_back(Queued{std::move(job), {}});
    result = queue_.back().result.get_future();
  }
  wake_.notify_one();
  return result.get();
}

void ImageJobThreads::work() {
  for (;;) {
    Queued queued;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      queued = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<Result<std::string>> outcome;
    try {
      outcome = queued.job();
    } catch (...) {
      outcome.reset();  // an abnormal end: the command reports it as a failed processing
    }
    queued.result.set_value(std::move(outcome));
  }
}

ImageJobRunner& process_image_job_runner() {
  static ImageJobThreads threads(kImageJobPermits);
  return threads;
}

}  // namespace kavri::media
