#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"
#include "window_state/main_window.h"
#include "window_state/window_state_file.h"

namespace kavri::window_state {

// Time as the worker sees it; tests drive a fake one.
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  // Waits on CV until DEADLINE by this clock, a notification, or a spurious wake.
  virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          TimePoint deadline) = 0;
};

std::shared_ptr<Clock> steady_clock();

enum class WindowEvent {
  kResized,
  kMoved,
  kScaleChanged,
  kFocusLost,
  kFocusGained,
  kCloseRequested,
  kDestroyed,
  kOther
};

// Writes the state document: the real one writes through a temporary file and a rename.
using StateWriter = std::function<Status(const std::string& path, const PersistedWindowState&)>;
Status write_window_state(const std::string& path, const PersistedWindowState& state);
Status remove_window_state(const std::string& path, std::mutex& file_lock);

// Remembers the main window's geometry in window-state-v1.json: restores it at start, writes
// it 300 ms after the last change (on the thread kavri-window-state) and when the window closes.
class WindowStateService {
 public:
  WindowStateService(std::string path, std::shared_ptr<Clock> clock, StateWriter writer);
  ~WindowStateService();
  WindowStateService(const WindowStateService&) = delete;
  WindowStateService& operator=(const WindowStateService&) = delete;

  // Reads the file and places the still hidden window; then records and schedules a write.
  void restore(MainWindow& window);
  void handle_event(MainWindow& window, WindowEvent event);
  // Deletes the file; nothing is saved again until the window is moved, resized or rescaled.
  Status clear();
  // Writes a save still waiting for its quiet period, at once on the calling thread: the process
  // is about to end, and the worker would not live to write it.
  void write_pending_save();

  std::optional<PersistedWindowState> snapshot();

 private:
  void capture(MainWindow& window);
  void request_save();
  void save_now();
  void worker_main();
  void write_snapshot();

  const std::string path_;
  const std::shared_ptr<Clock> clock_;
  const StateWriter writer_;

  std::mutex snapshot_mutex_;
  std::optional<PersistedWindowState> snapshot_;
  std::mutex file_lock_;
  std::atomic<bool> tracking_enabled_{true};
  std::atomic<bool> saving_suppressed_{false};
  std::atomic<bool> restoring_{true};
  // A save was requested and not yet written (by the worker or write_pending_save).
  std::atomic<bool> save_pending_{false};

  struct Request {
    bool clear = false;
    std::shared_ptr<std::promise<Status>> reply;
  };
  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<Request> queue_;
  bool closing_ = false;
  std::thread worker_;
};

}  // namespace kavri::window_state
