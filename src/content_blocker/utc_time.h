// RFC 3339 date-times for the filter metadata: reading any offset and writing UTC with "+00:00".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::content_blocker {

struct UtcTime {
  int64_t seconds = 0;      // since 1970-01-01T00:00:00Z
  uint32_t nanoseconds = 0; // below 1,000,000,000
};

// The system clock; tests pass their own.
using Clock = std::function<UtcTime()>;
UtcTime system_utc_now();

std::optional<UtcTime> parse_rfc3339(std::string_view text);

// "2026-01-02T03:04:05+00:00", with 3, 6 or 9 fraction digits as needed (none when zero).
std::string format_rfc3339_utc(UtcTime time);

// Whether `later` is at least `seconds` after `earlier`.
bool at_least_seconds_apart(UtcTime earlier, UtcTime later, int64_t seconds);

}  // namespace kavri::content_blocker
