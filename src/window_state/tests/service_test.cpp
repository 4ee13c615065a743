/*
 * Runs the service with its actual worker thread and file writer, but with a clock moved by hand
 * and a window that only stores values. A test sends an event, lets the worker react in real time,
 * advances the fake time and then counts writes or looks at the file. That order matters, because
 * the worker sets its deadline from the fake time at which it picks a request up.
 */
#include "window_state/service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/testing/temp_folder.h"

namespace kavri::window_state {
namespace {

using namespace std::chrono_literals;

// Time moves only when the test says; waits poll so an advance is seen within a millisecond.
class FakeClock : public Clock {
 public:
  TimePoint now() override {
    // The test thread advances the time while the worker reads it.
    std::lock_guard<std::mutex> hold(mutex_);
    return now_;
  }
  // The deadline can be ignored because the worker compares now() with it in a loop; returning
  // early just costs another turn.
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                  TimePoint) override {
    cv.wait_for(lock, 1ms);
  }
  void advance(std::chrono::milliseconds by) {
    std::lock_guard<std::mutex> hold(mutex_);
    now_ += by;
  }

 private:
  std::mutex mutex_;
  TimePoint now_{};
};

// The setters store what restore() applies and the getters hand it back to the capture that
// follows. No setter raises an event, so tests call handle_event() themselves.
class FakeWindow : public MainWindow {
 public:
  void set_minimum_size_logical(std::uint32_t, std::uint32_t) override {}
  void unminimize() override {}
  void set_fullscreen(bool) override {}
  // Clears the flag, so a window found maximized after restore() was maximized by that call.
  void unmaximize() override { maximized = false; }
  void maximize() override { maximized = true; }
  void set_size(std::uint32_t w, std::uint32_t h) override { width = w, height = h; }
  void set_position(std::int32_t nx, std::int32_t ny) override { x = nx, y = ny; }
  bool is_minimized() override { return minimized; }
  bool is_fullscreen() override { return false; }
  bool is_maximized() override { return maximized; }
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() override {
    return std::pair{x, y};
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> outer_size() override {
    return std::pair{width, height};
  }
  std::optional<double> scale_factor() override { return 1.0; }
  // The first monitor is reported wherever the window stands, so `monitors` must not be empty.
  std::optional<MonitorArea> current_monitor() override { return monitors[0]; }
  std::optional<MonitorArea> primary_monitor() override { return monitors[0]; }
  std::vector<MonitorArea> available_monitors() override { return monitors; }

  std::int32_t x = 240, y = 90;
  std::uint32_t width = 1380, height = 860;
  bool maximized = false, minimized = false;
  std::vector<MonitorArea> monitors = {MonitorArea{"DP-1", 1.0, 0, 0, 1920, 1040}};
};

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // The subfolder is not created here, which leaves it to the first write to make it.
    path_ = dir_ + "/ru.kavri.app/window-state-v1.json";
  }

  std::unique_ptr<WindowStateService> make() {
    return std::make_unique<WindowStateService>(
        path_, clock_, [this](const std::string& path, const PersistedWindowState& state) {
          writes_ += 1;
          return write_window_state(path, state);
        });
  }
  // Gives the worker real time to act on what the fake clock allows.
  static void settle() { std::this_thread::sleep_for(60ms); }
  // Polls for about two seconds of real time at most, then reports whether the count was reached.
  bool wait_for_writes(int n) {
    for (int i = 0; i < 400 && writes_ < n; ++i) std::this_thread::sleep_for(5ms);
    return writes_ >= n;
  }

  // Declared before dir_, whose initializer calls it; members are initialized in declaration
  // order.
  kavri::testing::TempFolder temp_;
  std::string dir_ = temp_.path();
  std::string path_;
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  std::atomic<int> writes_{0};
};

TEST_F(Service, TwentyMovesGiveOneWriteAfterTheQuietPeriod) {
  FakeWindow window;
  auto service = make();
  service->restore(window);
  settle();
  clock_->advance(300ms);
  ASSERT_TRUE(wait_for_writes(1)) << "the first start writes too";
  for (int i = 0; i < 20; ++i) {
    window.x += 5;
    service->handle_event(window, WindowEvent::kMoved);
    // Lets the worker take the move and set its deadline before time advances; otherwise the
    // deadline would be counted from a later moment.
    settle();
    clock_->advance(100ms);
  }
  // The loop already advanced 100 ms after the last move, so this makes 290; the 10 ms further
  // down complete the 300.
  clock_->advance(190ms);
  settle();
  EXPECT_EQ(writes_, 1) << "still inside 300 ms of the last move";
  clock_->advance(10ms);
  ASSERT_TRUE(wait_for_writes(2));
  // Leaves time for a surplus write to show up, and for the counted one to finish, since the count
  // rises before the file is written.
  settle();
  EXPECT_EQ(writes_, 2);
  auto written = window_state_from_json([&] {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  ASSERT_TRUE(written.ok());
  // 240 plus 20 moves of 5: the write holds the last position, not the one that started the wait.
  EXPECT_EQ(written->normal.x, 340);
  EXPECT_EQ(written->normal.monitor_name, "DP-1");
}

TEST_F(Service, ClearDropsThePendingSaveAndStopsSavingUntilTheNextMove) {
  FakeWindow window;
  auto service = make();
  service->restore(window);
  settle();
  clock_->advance(300ms);
  ASSERT_TRUE(wait_for_writes(1));
  window.x = 10;
  service->handle_event(window, WindowEvent::kMoved);
  settle();
  // Needs no advance of the clock: the clear request wakes the worker inside the quiet period and
  // takes the place of the waiting save.
  ASSERT_TRUE(service->clear().ok());
  EXPECT_FALSE(std::filesystem::exists(path_));
  // Goes past the deadline of the dropped save, which would be written now if it were still
  // queued.
  clock_->advance(1000ms);
  service->handle_event(window, WindowEvent::kFocusLost);
  service->handle_event(window, WindowEvent::kCloseRequested);
  service->handle_event(window, WindowEvent::kDestroyed);
  clock_->advance(1000ms);
  settle();
  EXPECT_EQ(writes_, 1);
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_TRUE(service->clear().ok()) << "clearing with no file answers null";

  // Unlike the focus, close and destroy events above, a resize lifts the suppression and captures
  // a fresh snapshot.
  service->handle_event(window, WindowEvent::kResized);
  settle();
  clock_->advance(300ms);
  ASSERT_TRUE(wait_for_writes(2));
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(Service, RestoresFromTheFileAndFallsBackWhenTheMonitorWasRenamed) {
  PersistedWindowState saved;
  saved.mode = WindowMode::kMaximized;
  // The saved monitor name matches nothing in the list below, but x from 2000 to 3000 lies wholly
  // on the second monitor.
  saved.normal = {2000, 100, 1000, 700, 1.0, "HDMI-old", 1920, 0};
  ASSERT_TRUE(write_window_state(path_, saved).ok());
  FakeWindow window;
  window.monitors = {MonitorArea{"DP-1", 1.0, 0, 0, 1920, 1040},
                     MonitorArea{"HDMI-new", 1.0, 1920, 0, 1920, 1040}};
  auto service = make();
  service->restore(window);
  EXPECT_EQ(window.x, 2000) << "found by overlap, position kept";
  EXPECT_EQ(window.width, 1000u);
  EXPECT_TRUE(window.maximized);
  ASSERT_TRUE(service->snapshot().has_value());
  EXPECT_EQ(service->snapshot()->mode, WindowMode::kMaximized);
  // The fake window reports "DP-1" as current, so an equal rectangle, old monitor name included,
  // shows that capturing a maximized window changes just the mode.
  EXPECT_EQ(service->snapshot()->normal, saved.normal) << "maximized keeps the normal rectangle";
}

TEST_F(Service, RefusedFilesAreIgnored) {
  // One text is cut short, one has a width of 99 and one a scale factor of 9; each leaves the
  // window at its starting geometry.
  for (const char* text : {"{", R"({"version":1,"mode":"windowed","normal":[0,0,99,500,1]})",
                           R"({"version":1,"mode":"windowed","normal":[0,0,500,500,9]})"}) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    // The temporary stream closes at the end of this statement, before the service reads the file.
    // The previous round's service has joined its worker by then, so its last write cannot land on
    // top of this text.
    std::ofstream(path_) << text;
    FakeWindow window;
    auto service = make();
    service->restore(window);
    EXPECT_EQ(window.x, 240) << text;
    EXPECT_EQ(window.width, 1380u) << text;
  }
}

}  // namespace
}  // namespace kavri::window_state
