// Dates of feeds. JSON Feed dates are read as strict RFC 3339 and keep their offset; RSS, Atom
// and RDF dates are read leniently, as feeds in the wild write them (RFC 822/2822 with named
// zones, missing seconds or weekday, two-digit years, asctime and RFC 850, English and Russian
// month names; RFC 3339 and other ISO 8601 forms, reduced to a year or a month too, or in the
// basic form without separators; dates written with slashes, "2024/01/02 10:00:00"). Our own
// parsers: no packaged date library reads these forms.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::rss {

struct DateTime {
  std::int64_t unix_seconds = 0;  // the instant, UTC
  std::uint32_t nanos = 0;
  std::int32_t offset_seconds = 0;  // the offset the text was written in
};

// RFC 3339 date-time exactly as written: date, "T", "t" or " ", time with optional fraction,
// "Z", "z" or a numeric offset.
std::optional<DateTime> parse_rfc3339(std::string_view text);

// Every form that feeds are seen to use; nothing readable gives nothing.
std::optional<DateTime> parse_lenient_date(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]+HH:MM"; in the text's own offset, or in UTC.
std::string format_rfc3339(const DateTime& value, bool in_own_offset);

DateTime date_time_from(std::chrono::system_clock::time_point point);

}  // namespace kavri::rss
