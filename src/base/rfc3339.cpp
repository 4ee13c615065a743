/*
 * Translates between date-time text, instants counted in seconds and nanoseconds, and calendar
 * dates. Reading walks the text once with a cursor, checks the ranges, then turns the date into a
 * day count and takes off the offset; writing splits the seconds into days and a time of day and
 * runs the calendar step backwards. Both directions round towards the past, so instants before
 * 1970 keep a nanosecond part that counts forward.
 */
#include "base/rfc3339.h"

#include <cstdio>

namespace kavri {

// H. Hinnant's algorithms.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January 2024 belongs to 2023 here.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: year -1
  // falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February 11; (153 * month + 2) / 5 is then the days before that
  // month, such as 31 for April and 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01,
  // which therefore gives 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The era's last day, 146096, becomes 145999 and
  // gives year 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: day 30 still gives 0 (March), day 31 gives 1 (April).
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// MONTH indexes the table unchecked, so callers must have it within 1 to 12.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

namespace {

// A reading position over the text. A failed digits or literal leaves the position where it was,
// which lets the parser probe for optional parts.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool digits(std::size_t count, unsigned* value) {
    if (pos_ + count > text_.size()) return false;
    unsigned v = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    pos_ += count;
    *value = v;
    return true;
  }
  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // The cast keeps a byte of 0xFF apart from -1, the mark for the end of the text.
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  // Has no bounds check: call it only after peek has shown a character.
  void advance() { ++pos_; }
  bool done() const { return pos_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
  Cursor in(text);
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!in.digits(4, &year) || !in.literal('-') || !in.digits(2, &month) || !in.literal('-') ||
      !in.digits(2, &day)) {
    return std::nullopt;
  }
  const int separator = in.peek();
  if (separator != 'T' && separator != 't' && separator != ' ') return std::nullopt;
  in.advance();
  if (!in.digits(2, &hour) || !in.literal(':') || !in.digits(2, &minute) || !in.literal(':') ||
      !in.digits(2, &second)) {
    return std::nullopt;
  }
  std::uint32_t nanos = 0;
  if (in.literal('.')) {
    int count = 0;
    while (in.peek() >= '0' && in.peek() <= '9') {
      // Digits past the ninth are consumed but dropped, not rounded, which also keeps the value
      // within 32 bits.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      ++count;
      in.advance();
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction up to nanoseconds: ".5" becomes 500000000.
    for (int k = count; k < 9; ++k) nanos *= 10;
  }
  std::int64_t offset_seconds = 0;
  const int zone = in.peek();
  if (zone == 'Z' || zone == 'z') {
    in.advance();
  } else if (zone == '+' || zone == '-') {
    in.advance();
    unsigned offset_hour, offset_minute;
    if (!in.digits(2, &offset_hour) || !in.literal(':') || !in.digits(2, &offset_minute)) {
      return std::nullopt;
    }
    if (offset_hour > 23 || offset_minute > 59) return std::nullopt;
    offset_seconds = static_cast<std::int64_t>(offset_hour) * 3600 + offset_minute * 60;
    if (zone == '-') offset_seconds = -offset_seconds;
  } else {
    return std::nullopt;
  }
  if (!in.done()) return std::nullopt;
  // The month is tested first, because days_in_month needs a valid one.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) second = 59;
  const std::int64_t days = days_from_civil(year, month, day);
  // Local time minus its offset is UTC: 10:20:30+02:00 becomes 08:20:30.
  const std::int64_t seconds =
      days * 86400 + static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second - offset_seconds;
  return Timestamp{seconds, nanos};
}

std::string format_rfc3339(Timestamp time, Rfc3339Form form) {
  std::int64_t days = time.seconds / 86400;
  std::int64_t rest = time.seconds % 86400;
  // Before 1970 the remainder is negative: -1 second becomes day -1 with 86399 left, or
  // 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  char buffer[64];
  int length = std::snprintf(
      buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(date.year),
      date.month, date.day, static_cast<unsigned>(rest / 3600),
      static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60));
  std::string out(buffer, static_cast<std::size_t>(length));
  const std::uint32_t nanos = time.nanoseconds % 1000000000u;
  // Finer digits are cut off, not rounded: 123999999 nanoseconds print as .123.
  if (form == Rfc3339Form::kUtcZuluMillis) {
    length = std::snprintf(buffer, sizeof buffer, ".%03uZ", nanos / 1000000u);
  } else if (nanos == 0) {
    length = std::snprintf(buffer, sizeof buffer, "+00:00");
  } else if (nanos % 1000000u == 0) {
    length = std::snprintf(buffer, sizeof buffer, ".%03u+00:00", nanos / 1000000u);
  } else if (nanos % 1000u == 0) {
    length = std::snprintf(buffer, sizeof buffer, ".%06u+00:00", nanos / 1000u);
  } else {
    length = std::snprintf(buffer, sizeof buffer, ".%09u+00:00", nanos);
  }
  out.append(buffer, static_cast<std::size_t>(length));
  return out;
}

Timestamp timestamp_from(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
  std::int64_t seconds = since.count() / 1000000000;
  std::int64_t nanos = since.count() % 1000000000;
  // One nanosecond before the epoch becomes second -1 with 999999999 nanoseconds; comparing
  // timestamps field by field relies on this form.
  if (nanos < 0) {
    nanos += 1000000000;
    --seconds;
  }
  return Timestamp{seconds, static_cast<std::uint32_t>(nanos)};
}

}  // namespace kavri
