// The time of day, read through this one seam wherever the host's logic depends on it (update
// times, the seven-day rule of the filter lists, the names of a database move's temporary files,
// the conditional feed requests), so that tests set it instead of waiting for it. The application
// owns one SystemClock and hands it over; tests pass a FakeClock (base/testing/fake_clock.h).
// Deadlines and quiet periods measured on the steady clock are not the time of day and stay with
// the code that waits on them.
#pragma once

#include <chrono>

namespace kavri {

class Clock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~Clock() = default;
  // Any thread.
  virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace kavri
