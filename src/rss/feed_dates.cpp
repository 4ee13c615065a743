#include "rss/feed_dates.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "base/ascii.h"
#include "base/rfc3339.h"
#include "base/unicode_text.h"
#include "base/utf8.h"

namespace kavri::rss {
namespace {

struct Fields {
  std::int64_t year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::uint32_t nanos = 0;
  std::int32_t offset = 0;
};

std::optional<DateTime> assemble(const Fields& f) {
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 59) {
    return std::nullopt;
  }
  DateTime out;
  out.unix_seconds = days_from_civil(f.year, f.month, f.day) * 86400 + f.hour * 3600 +
                     f.minute * 60 + f.second - f.offset;
  out.nanos = f.nanos;
  out.offset_seconds = f.offset;
  return out;
}

// A small cursor over the date text.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool done() const { return i >= s.size(); }
  char peek() const { return done() ? '\0' : s[i]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // Reads between min and max decimal digits.
  bool digits(std::size_t min, std::size_t max, unsigned& value) {
    std::size_t n = 0;
    unsigned v = 0;
    while (n < max && !done() && is_ascii_digit(peek())) {
      v = v * 10 + static_cast<unsigned>(peek() - '0');
      ++i;
      ++n;
    }
    if (n < min) return false;
    value = v;
    return true;
  }
  void skip_spaces() {
    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++i;
  }
};

// Fraction digits after the point: up to nine kept, the rest read and dropped.
bool fraction(Cursor& c, std::uint32_t& nanos) {
  std::size_t n = 0;
  std::uint32_t v = 0;
  while (!c.done() && is_ascii_digit(c.peek())) {
    if (n < 9) v = v * 10 + static_cast<std::uint32_t>(c.peek() - '0');
    ++n;
    ++c.i;
  }
  if (n == 0) return false;
  for (std::size_t k = n; k < 9; ++k) v *= 10;
  nanos = v;
  return true;
}

// "+HH:MM", "+HHMM", "+HH" (the colon form only when `colon_required`).
bool numeric_offset(Cursor& c, std::int32_t& offset, bool strict) {
  const char sign = c.peek();
  if (sign != '+' && sign != '-') return false;
  ++c.i;
  unsigned h = 0, m = 0;
  if (!c.digits(2, 2, h)) return false;
  if (c.eat(':')) {
    if (!c.digits(2, 2, m)) return false;
  } else if (strict) {
    return false;
  } else if (!c.done() && is_ascii_digit(c.peek())) {
    if (!c.digits(2, 2, m)) return false;
  }
  if (h > 23 || m > 59) return false;
  offset = static_cast<std::int32_t>(h * 3600 + m * 60) * (sign == '-' ? -1 : 1);
  return true;
}

struct NamedZone {
  const char* name;
  std::int32_t offset_minutes;
};

constexpr NamedZone kZones[] = {
    {"ut", 0},      {"utc", 0},     {"et", -300},  {"ct", -360},  {"mt", -420},  {"pt", -480},
    {"at", -240},   {"akt", -540},  {"gmt", 0},    {"z", 0},      {"est", -300}, {"edt", -240},
    {"cst", -360},  {"cdt", -300},  {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420},
    {"akst", -540}, {"akdt", -480}, {"hst", -600}, {"ast", -240}, {"adt", -180}, {"nst", -210},
    {"ndt", -150},  {"wet", 0},     {"west", 60},  {"bst", 60},   {"ist", 330},  {"cet", 60},
    {"cest", 120},  {"met", 60},    {"mest", 120}, {"eet", 120},  {"eest", 180}, {"msk", 180},
    {"msd", 240},   {"sgt", 480},   {"hkt", 480},  {"awst", 480}, {"jst", 540},  {"kst", 540},
    {"acst", 570},  {"acdt", 630},  {"aest", 600}, {"aedt", 660}, {"nzst", 720}, {"nzdt", 780}};

// The offset of a zone name (ASCII letters, any case); nothing for a name not in the table.
std::optional<std::int32_t> zone_offset(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (const auto& z : kZones) {
    if (lower == z.name) return z.offset_minutes * 60;
  }
  return std::nullopt;
}

// A zone name at the cursor, with an optional numeric offset after it ("GMT+0300"). An unknown
// name (a military letter too) reads as UTC.
bool named_zone(Cursor& c, std::int32_t& offset) {
  const std::size_t start = c.i;
  while (is_ascii_alpha(c.peek())) ++c.i;
  if (c.i == start) return false;
  offset = zone_offset(c.s.substr(start, c.i - start)).value_or(0);
  if (c.peek() == '+' || c.peek() == '-') return numeric_offset(c, offset, false);
  return true;
}

std::optional<DateTime> parse_iso(std::string_view text, bool strict) {
  Cursor c{text};
  Fields f;
  unsigned year = 0;
  if (!c.digits(4, 4, year)) return std::nullopt;
  f.year = year;
  // Year only and year and month (ISO 8601's reduced precision) read as their first day.
  if (!strict && c.done()) {
    f.month = f.day = 1;
    return assemble(f);
  }
  if (!c.eat('-') || !c.digits(2, 2, f.month)) return std::nullopt;
  if (!strict && c.done()) {
    f.day = 1;
    return assemble(f);
  }
  if (!c.eat('-') || !c.digits(2, 2, f.day)) return std::nullopt;
  if (c.done()) {
    if (strict) return std::nullopt;
    return assemble(f);
  }
  const char sep = c.peek();
  if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
  ++c.i;
  if (!c.digits(2, 2, f.hour) || !c.eat(':') || !c.digits(2, 2, f.minute)) return std::nullopt;
  if (c.eat(':')) {
    if (!c.digits(2, 2, f.second)) return std::nullopt;
    if ((c.peek() == '.' || (!strict && c.peek() == ',')) && (++c.i, !fraction(c, f.nanos))) {
      return std::nullopt;
    }
  } else if (strict) {
    return std::nullopt;
  }
  if (!strict) c.skip_spaces();
  if (c.eat('Z') || c.eat('z')) {
    f.offset = 0;
  } else if (c.done()) {
    if (strict) return std::nullopt;
  } else if (!numeric_offset(c, f.offset, strict)) {
    // A named zone after an ISO time ("2024-01-02 10:00:00 GMT") is read like RFC 822's.
    if (strict || !named_zone(c, f.offset)) return std::nullopt;
  }
  if (!strict) c.skip_spaces();
  if (!c.done()) return std::nullopt;
  return assemble(f);
}

// Month names in English and Russian, each month by its full forms (Russian feeds write the
// genitive, "2 января", as well as the nominative); a word matches a form it begins, from three
// letters on, so that "Jan", "Sept", "янв" and "нояб" read too.
struct MonthForms {
  std::array<std::string_view, 3> forms;
};
constexpr MonthForms kMonthForms[12] = {
    {{"january", "января", "январь"}},
    {{"february", "февраля", "февраль"}},
    {{"march", "марта", "март"}},
    {{"april", "апреля", "апрель"}},
    {{"may", "мая", "май"}},
    {{"june", "июня", "июнь"}},
    {{"july", "июля", "июль"}},
    {{"august", "августа", "август"}},
    {{"september", "сентября", "сентябрь"}},
    {{"october", "октября", "октябрь"}},
    {{"november", "ноября", "ноябрь"}},
    {{"december", "декабря", "декабрь"}},
};

std::optional<unsigned> month_from_name(std::string_view word) {
  const std::string lower = kavri::to_lower_full(word);
  if (kavri::utf8_scalar_count(lower) < 3) return std::nullopt;
  for (unsigned m = 0; m < 12; ++m) {
    for (const std::string_view form : kMonthForms[m].forms) {
      if (lower.size() <= form.size() && form.substr(0, lower.size()) == lower) return m + 1;
    }
  }
  return std::nullopt;
}

// Letters of month and weekday names: ASCII letters and every byte of a non-ASCII character.
bool is_word_char(char ch) { return is_ascii_alpha(ch) || static_cast<unsigned char>(ch) >= 0x80; }

bool at_time(const Cursor& c) {
  std::size_t i = c.i;
  while (i < c.s.size() && is_ascii_digit(c.s[i])) ++i;
  return i > c.i && i < c.s.size() && c.s[i] == ':';
}

bool read_time(Cursor& c, Fields& f) {
  if (!c.digits(1, 2, f.hour) || !c.eat(':') || !c.digits(2, 2, f.minute)) return false;
  if (c.eat(':')) {
    if (!c.digits(2, 2, f.second)) return false;
    if (f.second == 60) f.second = 59;  // a leap second reads as the second before it
    if (c.eat('.') && !fraction(c, f.nanos)) return false;
  }
  return true;
}

bool read_year(Cursor& c, Fields& f) {
  unsigned year = 0;
  const std::size_t year_start = c.i;
  if (!c.digits(2, 4, year)) return false;
  const std::size_t year_digits = c.i - year_start;
  if (year_digits == 2) {
    year += year < 50 ? 2000 : 1900;
  } else if (year_digits == 3) {
    year += 1900;
  }
  f.year = year;
  return true;
}

// "[Weekday,] D Mon YYYY H:MM[:SS] [zone]" and the looser forms feeds write.
std::optional<DateTime> parse_rfc822(std::string_view text) {
  Cursor c{text};
  Fields f;
  c.skip_spaces();
  // Optional weekday, with or without its comma.
  if (is_word_char(c.peek())) {
    const std::size_t start = c.i;
    while (is_word_char(c.peek())) ++c.i;
    if (month_from_name(text.substr(start, c.i - start))) {
      c.i = start;  // "Jun 10 2003" style: month first, read below
    } else {
      c.eat(',');
      c.skip_spaces();
    }
  }
  unsigned day = 0;
  bool month_first = false;
  if (is_word_char(c.peek())) {
    month_first = true;
  } else if (!c.digits(1, 2, day)) {
    return std::nullopt;
  }
  auto read_month = [&]() -> bool {
    c.skip_spaces();
    c.eat('-');
    const std::size_t start = c.i;
    while (is_word_char(c.peek())) ++c.i;
    auto m = month_from_name(text.substr(start, c.i - start));
    if (!m) return false;
    f.month = *m;
    c.eat('.');
    c.eat('-');
    return true;
  };
  bool time_read = false;
  if (month_first) {
    if (!read_month()) return std::nullopt;
    c.skip_spaces();
    if (!c.digits(1, 2, day)) return std::nullopt;
    c.eat(',');
    c.skip_spaces();
    // asctime: "Tue Jan  2 10:00:00 2024", the time before the year.
    if (at_time(c)) {
      if (!read_time(c, f)) return std::nullopt;
      time_read = true;
      c.skip_spaces();
    }
  } else if (!read_month()) {
    return std::nullopt;
  }
  f.day = day;
  c.skip_spaces();
  if (!read_year(c, f)) return std::nullopt;
  c.skip_spaces();
  if (c.done()) return assemble(f);
  if (!time_read) {
    if (!read_time(c, f)) return std::nullopt;
    c.skip_spaces();
  }
  if (c.peek() == '+' || c.peek() == '-') {
    if (!numeric_offset(c, f.offset, false)) return std::nullopt;
  } else if (is_ascii_alpha(c.peek()) && !named_zone(c, f.offset)) {
    return std::nullopt;
  }
  c.skip_spaces();
  // A trailing comment such as "(PST)" is allowed.
  if (c.eat('(')) {
    while (!c.done() && c.peek() != ')') ++c.i;
    if (!c.eat(')')) return std::nullopt;
    c.skip_spaces();
  }
  if (!c.done()) return std::nullopt;
  return assemble(f);
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
  }
  return !text.empty();
}

// ISO 8601's basic form ("20240102T100000Z") and the slashed date some publishers write
// ("2024/01/02 10:00:00"), in the extended form that parse_iso reads; nothing for other texts.
std::optional<std::string> as_extended_iso(std::string_view text) {
  if (text.size() >= 15 && all_digits(text.substr(0, 8)) && (text[8] == 'T' || text[8] == 't') &&
      all_digits(text.substr(9, 6))) {
    std::string out;
    out.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-");
    out.append(text.substr(6, 2)).append("T").append(text.substr(9, 2)).append(":");
    out.append(text.substr(11, 2)).append(":").append(text.substr(13, 2));
    std::string_view rest = text.substr(15);
    if (!rest.empty() && (rest[0] == '.' || rest[0] == ',')) {
      std::size_t end = 1;
      while (end < rest.size() && is_ascii_digit(rest[end])) ++end;
      out.append(rest.substr(0, end));
      rest.remove_prefix(end);
    }
    out.append(rest);  // Z, an offset with or without its colon, or a zone name
    return out;
  }
  if (text.size() >= 10 && all_digits(text.substr(0, 4)) && text[4] == '/' &&
      all_digits(text.substr(5, 2)) && text[7] == '/' && all_digits(text.substr(8, 2))) {
    std::string out(text);
    out[4] = out[7] = '-';
    return out;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DateTime> parse_rfc3339(std::string_view text) { return parse_iso(text, true); }

std::optional<DateTime> parse_lenient_date(std::string_view text) {
  text = trim_ascii(text);
  if (text.empty()) return std::nullopt;
  if (const auto extended = as_extended_iso(text)) return parse_iso(*extended, false);
  // ISO 8601: four digits of the year, then a hyphen or nothing.
  if (text.size() >= 4 && is_ascii_digit(text[0]) && is_ascii_digit(text[3]) &&
      (text.size() == 4 || text[4] == '-')) {
    return parse_iso(text, false);
  }
  return parse_rfc822(text);
}

std::string format_rfc3339(const DateTime& value, bool in_own_offset) {
  // The shared writer's UTC form of the wall-clock time, with the offset put in place of its
  // "+00:00".
  const std::int32_t offset = in_own_offset ? value.offset_seconds : 0;
  std::string out = kavri::format_rfc3339(Timestamp{value.unix_seconds + offset, value.nanos},
                                          Rfc3339Form::kUtcOffset);
  out.resize(out.size() - 6);
  const std::int32_t abs = offset < 0 ? -offset : offset;
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+',
                              abs / 3600, abs / 60 % 60);
  out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

DateTime date_time_from(std::chrono::system_clock::time_point point) {
  const Timestamp time = timestamp_from(point);
  return DateTime{time.seconds, time.nanoseconds, 0};
}

}  // namespace kavri::rss
