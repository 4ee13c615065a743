/*
 * Keeps the last usable window geometry in memory and brings it to disk by two paths: a worker
 * thread that waits for quiet, and a direct write on the calling thread when the window closes.
 * The constructor loads the file, restore() applies it, and until that is done handle_event()
 * drops events. Writes from the service and removals take turns on file_lock_, while the worker
 * lets go of queue_mutex_ before it touches the file, so queueing a request does not wait for the
 * disk.
 */
#include "window_state/service.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/os_error.h"

namespace kavri::window_state {
namespace {

constexpr auto kQuietPeriod = std::chrono::milliseconds(300);
// Bounds how long clear() blocks its caller. The request stays queued after that, so the worker
// may still delete the file later.
constexpr auto kClearWait = std::chrono::seconds(2);

class SteadyClock : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  // The result of the wait is dropped: the worker checks the queue, closing_ and the time itself
  // after each wake.
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                  TimePoint deadline) override {
    cv.wait_until(lock, deadline);
  }
};

// A missing, unreadable, malformed or unacceptable file gives nullopt alike, so a start with a bad
// file behaves like a first start.
std::optional<PersistedWindowState> read_accepted(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  // An empty file sets the fail bit on `bytes`, not on `in`, so it reaches the parser as empty
  // text.
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto state = window_state_from_json(bytes.str());
  if (!state.ok() || !is_acceptable_window_state(*state)) return std::nullopt;
  return std::move(state).value();
}

}  // namespace

std::shared_ptr<Clock> steady_clock() { return std::make_shared<SteadyClock>(); }

Status write_window_state(const std::string& path, const PersistedWindowState& state) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return make_error(ec.message());
  }
  fs::path temporary = target;
  // "window-state-v1.json" becomes "window-state-v1.json.tmp" in the same folder, hence on the
  // same file system, which rename() requires.
  temporary.replace_extension(".json.tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << window_state_to_json(state);
    // Closing flushes the buffer before the check below, so a disk that fills up at the flush is
    // reported and the old file stays in place.
    out.close();
    if (!out) return make_error("cannot write " + temporary.string());
  }
  if (::rename(temporary.c_str(), target.c_str()) == 0) return {};
  // rename() normally replaces an existing target; this retry serves cases such as an empty
  // directory standing at that path.
  if (fs::exists(target, ec)) {
    if (!fs::remove(target, ec)) return make_error(ec.message());
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) return make_error(os_error_text(errno));
  return {};
}

Status remove_window_state(const std::string& path, std::mutex& file_lock) {
  std::lock_guard<std::mutex> hold(file_lock);
  // A file that is already gone counts as removed, so clearing twice succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return make_error("Не удалось удалить состояние окна: " + os_error_text(errno));
  }
  return {};
}

WindowStateService::WindowStateService(std::string path, std::shared_ptr<Clock> clock,
                                       StateWriter writer)
    : path_(std::move(path)), clock_(std::move(clock)), writer_(std::move(writer)) {
  snapshot_ = read_accepted(path_);
  // Started after snapshot_ is filled, which is why that assignment needs no lock.
  worker_ = std::thread([this] { worker_main(); });
  // Linux keeps 15 bytes of a thread's name.
  pthread_setname_np(worker_.native_handle(), "kavri-window-st");
}

// The worker leaves only once the queue is empty, and closing_ cuts a quiet period short, so a
// queued save is handled before join() returns.
WindowStateService::~WindowStateService() {
  {
    std::lock_guard<std::mutex> hold(queue_mutex_);
    closing_ = true;
  }
  queue_cv_.notify_all();
  worker_.join();
}

std::optional<PersistedWindowState> WindowStateService::snapshot() {
  std::lock_guard<std::mutex> hold(snapshot_mutex_);
  return snapshot_;
}

void WindowStateService::restore(MainWindow& window) {
  const std::optional<PersistedWindowState> saved = snapshot();
  window.set_minimum_size_logical(900, 620);
  // The window leaves its special states first, so that size and position apply to the normal
  // rectangle; maximizing comes last and keeps that rectangle to return to.
  window.unminimize();
  window.set_fullscreen(false);
  window.unmaximize();
  if (saved) {
    const Placement place =
        place_restored_window(saved->normal, window.available_monitors(), window.primary_monitor());
    window.set_size(place.width, place.height);
    window.set_position(place.x, place.y);
    // A state saved as fullscreen also comes back maximized.
    if (saved->mode != WindowMode::kWindowed) window.maximize();
  }
  restoring_ = false;
  capture(window);
  request_save();
}

// A minimized or fullscreen window leaves the snapshot alone, which preserves the last normal
// geometry.
void WindowStateService::capture(MainWindow& window) {
  const std::optional<PersistedWindowState> previous = snapshot();
  if (window.is_minimized() || window.is_fullscreen()) return;
  auto store = [this](PersistedWindowState state) {
    std::lock_guard<std::mutex> hold(snapshot_mutex_);
    snapshot_ = std::move(state);
  };
  if (window.is_maximized()) {
    // Only the mode changes, because the current outer rectangle is the maximized one. With no
    // earlier snapshot there is no normal rectangle to keep, so nothing is stored.
    if (previous) {
      PersistedWindowState state = *previous;
      state.version = 1;
      state.mode = WindowMode::kMaximized;
      store(state);
    }
    return;
  }
  const auto position = window.outer_position();
  const auto size = window.outer_size();
  if (!position || !size) return;
  const double scale = window.scale_factor().value_or(1.0);
  // A size such as 1380x99 never replaces the stored rectangle; just the mode is updated.
  if (size->first < 100 || size->second < 100) {
    if (previous) {
      PersistedWindowState state = *previous;
      state.mode = WindowMode::kWindowed;
      store(state);
    }
    return;
  }
  PersistedWindowState state;
  state.normal = {position->first, position->second, size->first, size->second, scale, {}, {}, {}};
  if (const std::optional<MonitorArea> monitor = window.current_monitor()) {
    state.normal.monitor_name = monitor->name;
    state.normal.monitor_x = monitor->left;
    state.normal.monitor_y = monitor->top;
  }
  store(state);
}

void WindowStateService::handle_event(MainWindow& window, WindowEvent event) {
  if (restoring_ || !tracking_enabled_) return;
  switch (event) {
    case WindowEvent::kResized:
    case WindowEvent::kMoved:
    case WindowEvent::kScaleChanged:
      // Must precede request_save(), which returns early while saving is suppressed after clear().
      saving_suppressed_ = false;
      capture(window);
      request_save();
      break;
    case WindowEvent::kFocusLost:
      if (saving_suppressed_) return;
      capture(window);
      request_save();
      break;
    case WindowEvent::kCloseRequested:
      if (saving_suppressed_) return;
      capture(window);
      save_now();
      break;
    case WindowEvent::kDestroyed:
      if (saving_suppressed_) return;
      // Writes the last snapshot without asking the window for its geometry again.
      save_now();
      break;
    case WindowEvent::kFocusGained:
    case WindowEvent::kOther:
      break;
  }
}

// The request carries no geometry: the worker reads the snapshot when it writes, so a burst of
// changes ends in one write of the newest state.
void WindowStateService::request_save() {
  if (!tracking_enabled_ || saving_suppressed_) return;
  {
    std::lock_guard<std::mutex> hold(queue_mutex_);
    queue_.push_back(Request{});
  }
  queue_cv_.notify_all();
}

void WindowStateService::save_now() {
  if (!tracking_enabled_ || saving_suppressed_) return;
  const std::optional<PersistedWindowState> state = snapshot();
  if (!state) return;
  std::lock_guard<std::mutex> hold(file_lock_);
  // Checked again because clear() may have started while this thread waited for file_lock_, and
  // `state` was copied before that.
  if (tracking_enabled_ && !saving_suppressed_) (void)writer_(path_, *state);
}

void WindowStateService::write_snapshot() {
  if (!tracking_enabled_) return;
  const std::optional<PersistedWindowState> state = snapshot();
  if (!state) return;
  std::lock_guard<std::mutex> hold(file_lock_);
  (void)writer_(path_, *state);
}

void WindowStateService::worker_main() {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  for (;;) {
    queue_cv_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Request request = std::move(queue_.front());
    queue_.pop_front();
    while (!request.clear) {
      // A save waits for 300 ms of quiet; each new save restarts the wait, a clear drops it.
      const Clock::TimePoint deadline = clock_->now() + kQuietPeriod;
      // With saves at 0 and 200 ms, the second ends this wait early and the write comes at 500 ms.
      while (queue_.empty() && !closing_ && clock_->now() < deadline) {
        clock_->wait_until(lock, queue_cv_, deadline);
      }
      if (queue_.empty()) {
        // Copied while the lock is held. A shutdown that begins during the write is noticed by the
        // outer wait instead.
        const bool closing = closing_;
        lock.unlock();
        write_snapshot();
        lock.lock();
        if (closing) return;
        break;
      }
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    if (request.clear) {
      lock.unlock();
      Status removed = remove_window_state(path_, file_lock_);
      request.reply->set_value(std::move(removed));
      lock.lock();
    }
  }
}

Status WindowStateService::clear() {
  tracking_enabled_ = false;
  saving_suppressed_ = true;
  {
    std::lock_guard<std::mutex> hold(snapshot_mutex_);
    snapshot_.reset();
  }
  // Shared with the request, so the worker can still set the value after clear() has timed out and
  // returned.
  auto reply = std::make_shared<std::promise<Status>>();
  std::future<Status> answer = reply->get_future();
  {
    std::lock_guard<std::mutex> hold(queue_mutex_);
    queue_.push_back(Request{true, reply});
  }
  queue_cv_.notify_all();
  Status result = make_error("Удаление состояния окна не завершилось вовремя.");
  if (answer.wait_for(kClearWait) == std::future_status::ready) result = answer.get();
  // Saving stays suppressed, so this alone does not let a focus loss or a close recreate the file.
  tracking_enabled_ = true;
  return result;
}

}  // namespace kavri::window_state
