/*
 * Checks reading and writing of RFC 3339 times against fixed tables. A time is held as whole
 * seconds since 1970 in UTC and nanoseconds, so texts with different offsets can give the same
 * value.
 */
#include "base/rfc3339.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

TEST(Rfc3339, ReadsAnyOffset) {
  struct Case {
    const char* text;
    std::int64_t seconds;
    std::uint32_t nanos;
  };
  // The offset is taken off to reach UTC: 12:30:45 at +03:00 is 09:30:45, and one second before
  // 1970 at -00:30 is -1 + 1800 = 1799. Digits after the ninth of a fraction are dropped, and
  // second 60 reads as second 59.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"1970-01-01T00:00:00+00:00", 0, 0},
      {"2024-02-29T12:30:45.5+03:00", 1709199045, 500000000},
      {"2024-02-29t09:30:45.500z", 1709199045, 500000000},
      {"2024-02-29 09:30:45.123456789123Z", 1709199045, 123456789},
      {"1969-12-31T23:59:59-00:30", 1799, 0},
      {"2016-12-31T23:59:60Z", 1483228799, 0},
  };
  for (const auto& c : cases) {
    const auto t = parse_rfc3339(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(t->seconds, c.seconds) << c.text;
    EXPECT_EQ(t->nanoseconds, c.nanos) << c.text;
  }
}

TEST(Rfc3339, RefusesWhatIsNotRfc3339) {
  // Among these are days the month lacks, an hour of 24, a missing offset, a point without digits
  // and spaces around a valid time.
  for (const char* text :
       {"", "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z",
        "2024-01-01T24:00:00Z", "2024-01-01T00:00:00", "2024-01-01", "2024-01-01T00:00:00.Z",
        "2024-01-01T00:00:00+0300", "2024-1-01T00:00:00Z", "2024-01-01T00:00:00Z ",
        " 2024-01-01T00:00:00Z", "2024-01-01T00:00:00+24:00", "Mon, 01 Jan 2024 00:00:00 GMT"}) {
    EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
  }
}

TEST(Rfc3339, WritesTheUtcFormsAndReadsThemBack) {
  struct Case {
    Timestamp time;
    const char* offset_form;
    const char* zulu_form;
  };
  // The offset form writes no fraction, or 3, 6 or 9 digits as the value needs; the other form has
  // 3 in each row.
  const Case cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00", "1970-01-01T00:00:00.000Z"},
      {{1709199045, 500000000}, "2024-02-29T09:30:45.500+00:00", "2024-02-29T09:30:45.500Z"},
      {{1709199045, 123456000}, "2024-02-29T09:30:45.123456+00:00", "2024-02-29T09:30:45.123Z"},
      {{1709199045, 123456789}, "2024-02-29T09:30:45.123456789+00:00", "2024-02-29T09:30:45.123Z"},
      {{-1, 0}, "1969-12-31T23:59:59+00:00", "1969-12-31T23:59:59.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rfc3339(c.time, Rfc3339Form::kUtcOffset), c.offset_form);
    EXPECT_EQ(format_rfc3339(c.time, Rfc3339Form::kUtcZuluMillis), c.zulu_form);
    // Only the offset form is read back, since the other loses what is finer than a millisecond.
    EXPECT_EQ(parse_rfc3339(c.offset_form), c.time);
  }
}

}  // namespace
}  // namespace kavri
