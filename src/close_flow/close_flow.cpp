#include "close_flow/close_flow.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace kavri::close_flow {
namespace {

std::atomic<bool> g_watchdog_armed{false};

[[noreturn]] void shutdown_watchdog_main(std::shared_ptr<ApplicationExit> app,
                                         std::uint64_t delay_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  exit_application(*app);
  std::this_thread::sleep_for(std::chrono::milliseconds(kHardEndAfterExitRequestMs));
  // The orderly way did not finish: end now, with no clean-up that could hang as well.
  ::_exit(0);
}

}  // namespace

void exit_application(ApplicationExit& app) {
  if (!app.post_exit(0)) app.exit_now(0);
}

Status force_close_main_window(ApplicationExit& app) {
  Status posted = app.post_destroy_main_window();
  if (!posted) {
    return make_error("Не удалось принудительно закрыть главное окно: " + posted.error().message);
  }
  return {};
}

std::uint64_t clamp_watchdog_delay(std::uint64_t delay_ms) {
  return std::clamp(delay_ms, kSmallestWatchdogDelayMs, kLargestWatchdogDelayMs);
}

void arm_shutdown_watchdog(std::shared_ptr<ApplicationExit> app, std::uint64_t delay_ms) {
  if (g_watchdog_armed.exchange(true)) return;
  const std::uint64_t delay = clamp_watchdog_delay(delay_ms);
  try {
    std::thread thread(shutdown_watchdog_main, std::move(app), delay);
    // Linux keeps 15 bytes of a thread's name: "kavri-shutdown-" of kavri-shutdown-watchdog.
    pthread_setname_np(thread.native_handle(), "kavri-shutdown-");
    thread.detach();
  } catch (const std::system_error&) {
    // A watchdog that cannot start is no reason to fail the close; the flag stays set.
  }
}

bool shutdown_watchdog_armed() { return g_watchdog_armed.load(); }

}  // namespace kavri::close_flow
