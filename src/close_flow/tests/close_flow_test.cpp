#include "close_flow/close_flow.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

namespace kavri::close_flow {
namespace {

class RecordingApp : public ApplicationExit {
 public:
  explicit RecordingApp(bool loop_runs) : loop_runs_(loop_runs) {}
  bool post_exit(int code) override {
    posted += 1;
    last_code = code;
    return loop_runs_;
  }
  void exit_now(int code) override {
    ran_now += 1;
    last_code = code;
  }
  Status post_destroy_main_window() override {
    if (!loop_runs_) return make_error("the event loop no longer runs");
    destroy_posted += 1;
    return {};
  }
  std::atomic<int> posted{0};
  std::atomic<int> ran_now{0};
  std::atomic<int> destroy_posted{0};
  std::atomic<int> last_code{-1};

 private:
  bool loop_runs_;
};

TEST(CloseFlow, ClampTable) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {0, 1500},
      {1499, 1500},
      {1500, 1500},
      {1501, 1501},
      {10000, 10000},
      {10001, 10000},
      {18446744073709551615ull, 10000}};
  for (auto [in, out] : cases) EXPECT_EQ(clamp_watchdog_delay(in), out) << in;
}

TEST(CloseFlow, ExitPostsOrEndsAtOnce) {
  RecordingApp running(true);
  exit_application(running);
  EXPECT_EQ(running.posted, 1);
  EXPECT_EQ(running.ran_now, 0);
  EXPECT_EQ(running.last_code, 0);
  RecordingApp stopped(false);
  exit_application(stopped);
  EXPECT_EQ(stopped.ran_now, 1);
  EXPECT_EQ(stopped.last_code, 0);
}

TEST(CloseFlow, ForceCloseReportsAWindowThatCannotBeDestroyed) {
  RecordingApp running(true);
  EXPECT_TRUE(force_close_main_window(running).ok());
  EXPECT_EQ(running.destroy_posted, 1);
  RecordingApp stopped(false);
  Status failed = force_close_main_window(stopped);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message,
            "Не удалось принудительно закрыть главное окно: the event loop no longer runs");
}

int count_watchdog_threads() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/task");
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "kavri-shutdown-") ++count;
  }
  ::closedir(dir);
  return count;
}

// An exit request that goes nowhere (the event loop hangs), told to the parent: the time of the
// request (the monotonic clock is the same in both processes) goes down a pipe.
class HangingApp : public ApplicationExit {
 public:
  explicit HangingApp(int report_fd) : report_fd_(report_fd) {}
  bool post_exit(int) override {
    const std::int64_t at = std::chrono::steady_clock::now().time_since_epoch().count();
    if (::write(report_fd_, &at, sizeof at) != sizeof at) ::_exit(4);
    return true;
  }
  void exit_now(int) override {}
  Status post_destroy_main_window() override { return {}; }

 private:
  int report_fd_;
};

// A child whose event loop hangs (exit requests go nowhere) is ended by the watchdog's hard end
// with exit code 0: it asks for the exit after the first arm's delay and ends the process 900 ms
// later; the second arm adds nothing. Each wait must be its own length: a late wake-up on a busy
// machine is allowed, but never one as long as the wait itself.
TEST(CloseFlow, WatchdogEndsAHangingProcess) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::int64_t armed_at = steady_clock::now().time_since_epoch().count();
    arm_shutdown_watchdog(std::make_shared<HangingApp>(pipe_fds[1]), 1500);
    arm_shutdown_watchdog(std::make_shared<HangingApp>(pipe_fds[1]), 0);
    const char report[2] = {static_cast<char>('0' + count_watchdog_threads()),
                            shutdown_watchdog_armed() ? 'a' : 'n'};
    if (::write(pipe_fds[1], &armed_at, sizeof armed_at) != sizeof armed_at) ::_exit(3);
    if (::write(pipe_fds[1], report, 2) != 2) ::_exit(3);
    for (;;) ::pause();
  }
  ::close(pipe_fds[1]);
  std::int64_t armed_at = 0, requested_at = 0;
  char report[2] = {};
  ASSERT_EQ(::read(pipe_fds[0], &armed_at, sizeof armed_at), static_cast<ssize_t>(sizeof armed_at));
  ASSERT_EQ(::read(pipe_fds[0], report, 2), 2);
  ASSERT_EQ(::read(pipe_fds[0], &requested_at, sizeof requested_at),
            static_cast<ssize_t>(sizeof requested_at));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const auto ended = steady_clock::now();
  // Nothing more was asked for: one exit request only.
  std::int64_t more;
  EXPECT_EQ(::read(pipe_fds[0], &more, sizeof more), 0);
  ::close(pipe_fds[0]);
  EXPECT_EQ(report[0], '1');
  EXPECT_EQ(report[1], 'a');
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const auto at = [](std::int64_t ticks) {
    return steady_clock::time_point(steady_clock::duration(ticks));
  };
  const auto until_request = at(requested_at) - at(armed_at);
  const auto until_end = ended - at(requested_at);
  EXPECT_GE(until_request, milliseconds(1500));
  EXPECT_LT(until_request, milliseconds(2 * 1500));
  EXPECT_GE(until_end, milliseconds(900));
  EXPECT_LT(until_end, milliseconds(2 * 900));
}

}  // namespace
}  // namespace kavri::close_flow
