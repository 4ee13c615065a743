#include "platform/shell/page_restart.h"

#include <gtest/gtest.h>

namespace kavri::platform {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// A page that keeps losing its process is reloaded three times a minute, not for ever; restarts
// that lie a minute back no longer count.
TEST(RestartBudget, AllowsThreeRestartsInAnyMinute) {
  RestartBudget budget;
  const steady_clock::time_point start{};
  EXPECT_TRUE(budget.take(start));
  EXPECT_TRUE(budget.take(start + seconds(10)));
  EXPECT_TRUE(budget.take(start + seconds(20)));
  EXPECT_FALSE(budget.take(start + seconds(30)));
  EXPECT_FALSE(budget.take(start + seconds(59)));
  EXPECT_TRUE(budget.take(start + seconds(60)));
  EXPECT_FALSE(budget.take(start + seconds(61)));
  EXPECT_TRUE(budget.take(start + seconds(200)));
}

}  // namespace
}  // namespace kavri::platform
