/*
 * Converts between RFC 3339 text and a UTC time held as seconds since 1970 plus nanoseconds, by
 * arithmetic alone and without the C library's time-zone functions. Parsing checks each field,
 * turns the date into a day number and subtracts the zone offset; formatting goes the other way
 * and writes the offset as +00:00. Times before 1970 are rounded down, so the nanoseconds count
 * forward from the second.
 */
#include "content_blocker/utc_time.h"

#include <chrono>
#include <cstdio>

namespace kavri::content_blocker {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year. 1970-01-01 becomes day 306 of year 1969, and the final result is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives era -1 and year 399 within it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Gives the days before a month counted from March: April is month 1, and (153 + 2) / 5 is 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of days_from_civil; day 0 gives 1970-01-01.
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing, so the last day of an era, 146096, gives year 399 and
  // not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// Checks its own bounds, so it may be called before the text length is known. On failure out may
// hold a partial number.
bool digits(std::string_view text, size_t at, size_t count, unsigned& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// The month must be 1 to 12, as it indexes the table; the parser tests that first in the same
// condition.
unsigned days_in_month(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

UtcTime system_utc_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  UtcTime time;
  time.seconds = ns / 1000000000;
  int64_t rest = ns % 1000000000;
  // One nanosecond before 1970 becomes second -1 with 999999999 nanoseconds.
  if (rest < 0) {
    rest += 1000000000;
    --time.seconds;
  }
  time.nanoseconds = static_cast<uint32_t>(rest);
  return time;
}

std::optional<UtcTime> parse_rfc3339(std::string_view text) {
  unsigned year, month, day, hour, minute, second;
  // The 19 characters run up to the seconds, so the fixed positions read below all exist.
  if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  char separator = text[10];
  if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;
  if (!digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
      text[16] != ':' || !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 60) {
    return std::nullopt;
  }
  size_t at = 19;
  uint32_t nanos = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    size_t start = at;
    // ".125" adds up to 125000000. After nine digits the scale is 0, so further digits are
    // accepted but dropped.
    uint32_t scale = 100000000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      nanos += static_cast<uint32_t>(text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
  }
  // A time without a zone is refused.
  if (at >= text.size()) return std::nullopt;
  int64_t offset = 0;
  if (text[at] == 'Z' || text[at] == 'z') {
    ++at;
  } else if (text[at] == '+' || text[at] == '-') {
    unsigned offset_hour, offset_minute;
    if (!digits(text, at + 1, 2, offset_hour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2, offset_minute) || offset_hour > 23 || offset_minute > 59) {
      return std::nullopt;
    }
    offset = (static_cast<int64_t>(offset_hour) * 60 + offset_minute) * 60;
    if (text[at] == '-') offset = -offset;
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  // A leap second reads as the last second of its minute.
  if (second == 60) second = 59;
  UtcTime time;
  // Local time is ahead of UTC for a positive offset, so it is subtracted: 02:00+03:00 is 23:00
  // UTC on the day before.
  time.seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                 offset;
  time.nanoseconds = nanos;
  return time;
}

std::string format_rfc3339_utc(UtcTime time) {
  int64_t days = time.seconds / 86400;
  int64_t rest = time.seconds % 86400;
  // Keeps the time of day positive: second -1 is 23:59:59 on day -1.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                             static_cast<long long>(year), month, day,
                             static_cast<long long>(rest / 3600),
                             static_cast<long long>(rest / 60 % 60),
                             static_cast<long long>(rest % 60));
  std::string out(buffer, static_cast<size_t>(length));
  if (time.nanoseconds != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, "%09u", time.nanoseconds);
    // Keeps the shortest of 3, 6 or 9 digits that loses nothing: 125000000 prints as .125.
    size_t digits_kept = time.nanoseconds % 1000000 == 0 ? 3 : time.nanoseconds % 1000 == 0 ? 6 : 9;
    out.push_back('.');
    out.append(fraction, digits_kept);
  }
  out.append("+00:00");
  return out;
}

bool at_least_seconds_apart(UtcTime earlier, UtcTime later, int64_t seconds) {
  // Nanoseconds of large second values overflow 64 bits, so the difference is taken in 128. An
  // exact match with the limit counts as far enough apart.
  __int128 difference =
      (static_cast<__int128>(later.seconds) - earlier.seconds) * 1000000000 +
      (static_cast<int64_t>(later.nanoseconds) - static_cast<int64_t>(earlier.nanoseconds));
  return difference >= static_cast<__int128>(seconds) * 1000000000;
}

}  // namespace kavri::content_blocker
