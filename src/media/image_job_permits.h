// The limit of two image decodes at once, shared by every image command. Downloads do not hold
// a permit; only decoding and encoding do.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace kavri::media {

class ImageJobPermits {
 public:
  explicit ImageJobPermits(int permits) : available_(permits) {}
  ImageJobPermits(const ImageJobPermits&) = delete;
  ImageJobPermits& operator=(const ImageJobPermits&) = delete;

  // Returns its permit when it goes out of scope, on every path.
  class Permit {
   public:
    explicit Permit(ImageJobPermits* owner) : owner_(owner) {}
    Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Permit& operator=(Permit&&) = delete;
    ~Permit() { release(); }
    void release() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->give_back();
    }

   private:
    ImageJobPermits* owner_;
  };

  // Waits for a permit; nothing once the limit has been closed (at shutdown).
  std::optional<Permit> acquire();
  void close();

 private:
  void give_back();

  std::mutex mutex_;
  std::condition_variable changed_;
  int available_;
  bool closed_ = false;
};

}  // namespace kavri::media
