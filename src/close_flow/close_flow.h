// The host side of closing: ending the application, destroying the main window without asking
// the page again, and a watchdog that ends a process whose page or event loop hangs. Our own
// code over std::thread and _exit; the shell provides ApplicationExit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"

namespace kavri::close_flow {

inline constexpr std::uint64_t kSmallestWatchdogDelayMs = 1500;
inline constexpr std::uint64_t kLargestWatchdogDelayMs = 10000;
inline constexpr std::uint64_t kHardEndAfterExitRequestMs = 900;

// What the close flow asks of the application shell. Callable from any thread.
class ApplicationExit {
 public:
  virtual ~ApplicationExit() = default;
  // Posts "end the event loop with CODE" to the main loop; false when the loop no longer runs.
  virtual bool post_exit(int code) = 0;
  // The shell's exit clean-up, run at once when nothing could be posted.
  virtual void exit_now(int code) = 0;
  // Posts the destruction of the main window; an error text when it cannot be posted.
  virtual Status post_destroy_main_window() = 0;
};

void exit_application(ApplicationExit& app);

// Null on success, else the text answered to the page.
Status force_close_main_window(ApplicationExit& app);

std::uint64_t clamp_watchdog_delay(std::uint64_t delay_ms);

// Only the first call of a process starts the watchdog; later calls do nothing.
void arm_shutdown_watchdog(std::shared_ptr<ApplicationExit> app, std::uint64_t delay_ms);

bool shutdown_watchdog_armed();

}  // namespace kavri::close_flow
