#include "rss/feed_dates.h"

#include <gtest/gtest.h>

namespace kavri::rss {
namespace {

TEST(LenientDate, ReadsTheFormsFeedsWrite) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: unreadable
  };
  const Case cases[] = {
      {"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10T04:00:00+00:00"},
      {"Tue, 10 Jun 2003 04:00:00 +0300", "2003-06-10T01:00:00+00:00"},
      {"Tue, 10 Jun 2003 04:00:00 -07:00", "2003-06-10T11:00:00+00:00"},
      {"10 Jun 2003 04:00 EDT", "2003-06-10T08:00:00+00:00"},
      {"Tue, 10 June 2003 4:05:06 MSK", "2003-06-10T01:05:06+00:00"},
      {"Mon, 2 Jan 06 15:04:05 PST", "2006-01-02T23:04:05+00:00"},
      {"Mon, 2 Jan 99 15:04:05 Z", "1999-01-02T15:04:05+00:00"},
      {"Mon, 02 Jan 2006 15:04:05 -0700 (MST)", "2006-01-02T22:04:05+00:00"},
      {"Mon, 02 Jan 2006 15:04:05", "2006-01-02T15:04:05+00:00"},
      {"  Sat, 31 Dec 2022 23:59:60 UT ", "2022-12-31T23:59:59+00:00"},
      {"Sun, 01 Sept 2024 10:00:00 GMT+0200", "2024-09-01T08:00:00+00:00"},
      {"2003-12-13T18:30:02Z", "2003-12-13T18:30:02+00:00"},
      {"2003-12-13T18:30:02.25+01:00", "2003-12-13T17:30:02.250+00:00"},
      {"2003-12-13 18:30:02", "2003-12-13T18:30:02+00:00"},
      {"2003-12-13T18:30+0100", "2003-12-13T17:30:00+00:00"},
      {"2003-12-13", "2003-12-13T00:00:00+00:00"},
      {"2003-02-29T00:00:00Z", nullptr},
      {"Tue, 32 Jun 2003 04:00:00 GMT", nullptr},
      {"yesterday", nullptr},
      {"", nullptr},
      {"Tue, 10 Jun 2003 04:00:00 GMT trailing", nullptr},
  };
  for (const auto& c : cases) {
    auto parsed = parse_lenient_date(c.text);
    if (c.utc == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
    } else {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(format_rfc3339(*parsed, false), c.utc) << c.text;
    }
  }
}

TEST(Rfc3339, KeepsTheOffsetAndFraction) {
  struct Case {
    const char* text;
    const char* own;
  };
  const Case cases[] = {
      {"2024-05-06T07:08:09+03:00", "2024-05-06T07:08:09+03:00"},
      {"2024-05-06t07:08:09z", "2024-05-06T07:08:09+00:00"},
      {"2024-05-06 07:08:09.5-05:30", "2024-05-06T07:08:09.500-05:30"},
      {"2024-05-06T07:08:09.000001Z", "2024-05-06T07:08:09.000001+00:00"},
      {"2024-05-06T07:08:09.123456789123Z", "2024-05-06T07:08:09.123456789+00:00"},
      {"2024-05-06T07:08:09.000Z", "2024-05-06T07:08:09+00:00"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_rfc3339(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(format_rfc3339(*parsed, true), c.own) << c.text;
  }
  for (const char* bad :
       {"2024-05-06", "2024-05-06T07:08Z", " 2024-05-06T07:08:09Z", "2024-05-06T07:08:09",
        "2024-05-06T07:08:09+0300", "2024-05-06T24:00:00Z", "Mon, 06 May 2024 07:08:09 GMT"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

TEST(Rfc3339, WritesInstantsBeforeTheEpoch) {
  DateTime t{-1, 0, 0};
  EXPECT_EQ(format_rfc3339(t, false), "1969-12-31T23:59:59+00:00");
}

}  // namespace
}  // namespace kavri::rss
