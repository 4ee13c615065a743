// RFC 3339 date-times: a reader that accepts any offset and a writer of the UTC forms KAVRI
// writes. Our own: libstdc++ 12 has no std::chrono::parse, and the accepted grammar is small.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// An instant as seconds since 1970-01-01T00:00:00Z and the nanoseconds within that second.
struct Timestamp {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)"; the separator may also be "t" or a
// space and "Z" may be "z". Fractions may have any number of digits (nanoseconds are kept). A
// leap second (60) counts as the last second of its minute. Anything else gives no value.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

enum class Rfc3339Form {
  // "2024-05-01T10:20:30.123456789+00:00": the fraction only when not zero, in 3, 6 or 9 digits.
  kUtcOffset,
  // "2024-05-01T10:20:30.123Z": always three fraction digits (as a page script writes times).
  kUtcZuluMillis,
};

std::string format_rfc3339(Timestamp time, Rfc3339Form form);

Timestamp timestamp_from(std::chrono::system_clock::time_point time);

// Days since 1970-01-01 of a proleptic Gregorian date, and the date of such a day count.
struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
};
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
CivilDate civil_from_days(std::int64_t days);
// The number of days of MONTH (1..12) in YEAR of the proleptic Gregorian calendar.
unsigned days_in_month(std::int64_t year, unsigned month);

}  // namespace kavri
