/*
 * Checks two date readers and the writer that turns their result back into text.
 * `parse_lenient_date` accepts the many spellings found in feeds, while `parse_rfc3339` takes one
 * strict form. Both yield a moment that `format_rfc3339` writes either in UTC or with its own
 * offset, so the tables compare text with text.
 */
#include "rss/feed_dates.h"

#include <gtest/gtest.h>

namespace kavri::rss {
namespace {

TEST(LenientDate, ReadsTheFormsFeedsWrite) {
  struct Case {
    const char* text;
    const char* utc;  // nullptr: unreadable
  };
  // An offset is subtracted to reach UTC: 04:00 at +0300 is 01:00, and 04:00 EDT, four hours
  // behind, is 08:00. A sign after GMT means the same, so 10:00 GMT+0200 is 08:00. Without a zone
  // the time is read as UTC, and missing parts take their lowest value, so "2024-03" is midnight
  // on 1 March. Two-digit years fall in either century: 06 is 2006, 94 is 1994. A leap second,
  // 23:59:60, becomes 23:59:59. Impossible dates, such as 29 February 2003, and trailing words
  // make the whole text unreadable.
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
      // ISO dates with a zone name, as some publishers write them.
      {"2024-01-02 10:00:00 GMT", "2024-01-02T10:00:00+00:00"},
      {"2024-01-02T10:00:00 UTC", "2024-01-02T10:00:00+00:00"},
      {"2024-01-02T10:00:00 EST", "2024-01-02T15:00:00+00:00"},
      {"2024-01-02 10:00 MSK", "2024-01-02T07:00:00+00:00"},
      // asctime and RFC 850.
      {"Tue Jan  2 10:00:00 2024", "2024-01-02T10:00:00+00:00"},
      {"Tue Jan 02 10:00:00 2024 PST", "2024-01-02T18:00:00+00:00"},
      {"Tuesday, 02-Jan-24 10:00:00 GMT", "2024-01-02T10:00:00+00:00"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37+00:00"},
      // Year only and year and month.
      {"2024", "2024-01-01T00:00:00+00:00"},
      {"2024-03", "2024-03-01T00:00:00+00:00"},
      // Russian month names, in full, in the genitive and abbreviated, with Russian weekdays.
      {"02 января 2024 10:00:00 +0300", "2024-01-02T07:00:00+00:00"},
      {"Вт, 02 янв 2024 10:00:00 +0300", "2024-01-02T07:00:00+00:00"},
      {"1 Мая 2024 12:00", "2024-05-01T12:00:00+00:00"},
      {"15 сент. 2023 08:30:00 GMT", "2023-09-15T08:30:00+00:00"},
      {"3 декабрь 2022", "2022-12-03T00:00:00+00:00"},
      // US zone names, with and without daylight saving.
      {"Tue, 02 Jan 2024 10:00:00 ET", "2024-01-02T15:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 CT", "2024-01-02T16:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 MT", "2024-01-02T17:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 PT", "2024-01-02T18:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 EST", "2024-01-02T15:00:00+00:00"},
      {"Tue, 02 Jul 2024 10:00:00 EDT", "2024-07-02T14:00:00+00:00"},
      {"Tue, 02 Jul 2024 10:00:00 PDT", "2024-07-02T17:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 pst", "2024-01-02T18:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 AKST", "2024-01-02T19:00:00+00:00"},
      {"Tue, 02 Jan 2024 10:00:00 HST", "2024-01-02T20:00:00+00:00"},
      {"2003-02-29T00:00:00Z", nullptr},
      {"2024-13", nullptr},
      {"20245", nullptr},
      {"31 брюмера 2024", nullptr},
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
      // "unread" takes the place of a missing value, so a date that fails to parse shows up as a
      // plain mismatch instead of an access to an empty optional.
      EXPECT_EQ(parsed ? format_rfc3339(*parsed, false) : "unread", c.utc) << c.text;
    }
  }
}

TEST(Rfc3339, KeepsTheOffsetAndFraction) {
  struct Case {
    const char* text;
    const char* own;
  };
  // The fraction is written with three, six or nine digits, whichever is the shortest that holds
  // it: .5 becomes .500, .000001 keeps six digits and .000 disappears. Digits after the ninth are
  // cut, not rounded.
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
  // Several of these are fine for the lenient reader, such as a bare date, a time without seconds
  // or an offset without a colon. The strict one wants the full form and nothing before it.
  for (const char* bad :
       {"2024-05-06", "2024-05-06T07:08Z", " 2024-05-06T07:08:09Z", "2024-05-06T07:08:09",
        "2024-05-06T07:08:09+0300", "2024-05-06T24:00:00Z", "Mon, 06 May 2024 07:08:09 GMT"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

TEST(Rfc3339, WritesInstantsBeforeTheEpoch) {
  // One second before 1970 belongs to the previous day. Division that rounds towards zero would
  // put it on 1 January with a negative time, so the writer has to round down to reach 23:59:59 on
  // 31 December.
  DateTime t{-1, 0, 0};
  EXPECT_EQ(format_rfc3339(t, false), "1969-12-31T23:59:59+00:00");
}

}  // namespace
}  // namespace kavri::rss
