/*
 * Checks that the KAVRI_TRY macros hand an error on to the caller with its message intact, that a
 * Result can carry a value that cannot be copied, and how an errno value is worded.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "base/os_error.h"

namespace kavri {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return make_error("not a digit");
  return c - '0';
}

Result<int> sum_digits(char a, char b) {
  KAVRI_TRY_ASSIGN(int x, parse_digit(a));
  // For '3' and 'x' the function returns here with the error, so the sum is never formed.
  KAVRI_TRY_ASSIGN(int y, parse_digit(b));
  return x + y;
}

Status check_digit(char c) {
  KAVRI_TRY(parse_digit(c));
  return {};
}

TEST(Result, PropagatesTheFirstError) {
  EXPECT_EQ(sum_digits('3', '4').value(), 7);
  auto failed = sum_digits('3', 'x');
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "not a digit");
  EXPECT_TRUE(check_digit('1').ok());
  EXPECT_EQ(check_digit('z').error().message, "not a digit");
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  // The Result must be moved from, as a unique_ptr cannot be copied out of it.
  std::unique_ptr<int> taken = std::move(r).value();
  EXPECT_EQ(*taken, 5);
}

TEST(OsError, NamesTheSystemTextAndNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kavri
