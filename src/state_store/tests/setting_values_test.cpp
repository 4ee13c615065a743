/*
 * Checks the conversion between stored setting texts and typed values in both directions. The
 * flag, integer and number readers look up a key in a map and return the caller's fallback for a
 * text they refuse, so 99 and 9.0 in the tables mark refused texts. The writers are checked by
 * their exact text, and numbers also by parsing that text back.
 */
#include "state_store/setting_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavri::store {
namespace {

SettingsMap with(const char* value) { return SettingsMap{{"k", value}}; }

TEST(SettingReaders, ReadFlagsOfExactlyOneCharacter) {
  // The fallback is true, so "0" alone gives false; "true" and "11" come out true because they are
  // refused, not because they are understood.
  const struct {
    const char* stored;
    bool expected;
  } cases[] = {{"1", true},  {"0", false}, {"true", true}, {"", true},
               {"11", true}, {"2", true},  {" 0", true}};
  for (const auto& c : cases)
    EXPECT_EQ(get_bool(with(c.stored), "k", true), c.expected) << c.stored;
  EXPECT_FALSE(get_bool(with("1"), "other", false));
  EXPECT_FALSE(get_bool(SettingsMap{}, "k", false));
}

TEST(SettingReaders, ReadIntegersWithAnOptionalSign) {
  // One optional sign and then digits to the end are taken. Beyond the 64-bit range the fallback
  // is returned, not the nearest limit: 9223372036854775808 gives 99.
  const struct {
    const char* stored;
    std::int64_t expected;
  } cases[] = {
      {"+30", 30},
      {"-5", -5},
      {" 30", 99},
      {"30 ", 99},
      {"1e3", 99},
      {"", 99},
      {"-", 99},
      {"+", 99},
      {"+-5", 99},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", 99},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", 99},
      {"٣", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(get_int(with(c.stored), "k", 99), c.expected) << c.stored;
}

TEST(SettingReaders, ReadNumbersByTheirOwnGrammar) {
  const double inf = std::numeric_limits<double>::infinity();
  // Here, unlike with integers, a number out of range is not refused: 1e400 becomes infinity and
  // 1e-400 becomes 0.
  const struct {
    const char* stored;
    double expected;
  } cases[] = {
      {"1.25", 1.25}, {".5", 0.5},         {"5.", 5.0},     {"1,25", 9.0}, {"1e-1", 0.1},
      {"INF", inf},   {"-Infinity", -inf}, {"+2", 2.0},     {".", 9.0},    {"", 9.0},
      {"1e", 9.0},    {"1e+", 9.0},        {" 1", 9.0},     {"0x10", 9.0}, {"1.5E2", 150.0},
      {"1e400", inf}, {"-1e400", -inf},    {"1e-400", 0.0}, {"1..2", 9.0}, {"infinit", 9.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(get_float(with(c.stored), "k", 9.0), c.expected) << c.stored;
  // NaN equals nothing, itself included, so it cannot stand in the table.
  EXPECT_TRUE(std::isnan(get_float(with("nAn"), "k", 9.0)));
}

TEST(SettingReaders, ReadTextsUnchanged) {
  EXPECT_EQ(get_text(with(" ru "), "k"), " ru ");
  EXPECT_EQ(get_text(SettingsMap{}, "k"), "");
}

TEST(SettingForms, WriteNumbersInTheirShortestFixedForm) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {1.25, "1.25"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"},
      {-0.5, "-0.5"},
      {0.0, "0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_setting_text(c.value), c.text);
  EXPECT_EQ(integer_setting_text(-42), "-42");
  EXPECT_EQ(flag_setting_text(true), "1");
  // What is written reads back as the same value.
  for (double value : {1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308}) {
    // The last two values are the smallest subnormal and the greatest finite double, so the exact
    // comparison covers both ends of the range.
    double back = 0;
    ASSERT_TRUE(parse_setting_number(number_setting_text(value), &back));
    EXPECT_EQ(back, value);
  }
}

}  // namespace
}  // namespace kavri::store
