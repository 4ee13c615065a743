#include "platform/window/application_exit.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/main_thread.h"

namespace kavri::platform {
namespace {

class GtkApplicationExit : public close_flow::ApplicationExit,
                           public std::enable_shared_from_this<GtkApplicationExit> {
 public:
  GtkApplicationExit(std::function<void(int)> end_loop, std::function<void()> destroy)
      : end_loop_(std::move(end_loop)), destroy_(std::move(destroy)) {}

  bool post_exit(int code) override {
    if (loop_ended_) return false;
    auto self = shared_from_this();
    post_to_main([self, code] {
      // Two requests (the page's and the watchdog's) may both be queued: end the loop once.
      if (self->loop_ended_.exchange(true)) return;
      self->end_loop_(code);
    });
    return true;
  }

  // Only reached when the loop has already ended and the process is on its way out: the main
  // thread is running its own clean-up, so running it a second time here would race with it.
  void exit_now(int code) override {
    std::fflush(nullptr);
    ::_exit(code);
  }

  Status post_destroy_main_window() override {
    if (loop_ended_) return make_error("цикл событий приложения уже завершён");
    if (window_destroyed_) return make_error("главное окно уже закрыто");
    auto self = shared_from_this();
    post_to_main([self] {
      if (self->window_destroyed_.exchange(true) || self->loop_ended_) return;
      self->destroy_();
    });
    return {};
  }

 private:
  const std::function<void(int)> end_loop_;
  const std::function<void()> destroy_;
  std::atomic<bool> loop_ended_{false};
  std::atomic<bool> window_destroyed_{false};
};

}  // namespace

std::shared_ptr<close_flow::ApplicationExit> make_gtk_application_exit(
    std::function<void(int code)> end_loop, std::function<void()> destroy_main_window) {
  return std::make_shared<GtkApplicationExit>(std::move(end_loop), std::move(destroy_main_window));
}

}  // namespace kavri::platform
