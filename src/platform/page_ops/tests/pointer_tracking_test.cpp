/*
 * Checks when PointerTracking lets a motion begin a move, on plain values without a window.
 */
#include "platform/page_ops/pointer_tracking.h"

#include <gtest/gtest.h>

namespace kavri::platform::detail {
namespace {

TEST(PointerTracking, MovesTheWindowOnlyForAnArmedHeldPressThatTravelled) {
  PointerTracking tracking;
  tracking.pressed({1, 100, 100, 5});
  EXPECT_FALSE(tracking.should_begin_move(140, 100, 8)) << "the page did not ask";

  tracking.move_armed = true;
  // Squared distances are compared with 8 * 8 = 64: here 25 + 25 = 50 stays below, then 81 and 36
  // + 36 = 72 pass, the last one up and to the left.
  EXPECT_FALSE(tracking.should_begin_move(105, 105, 8)) << "within the threshold: still a click";
  EXPECT_TRUE(tracking.should_begin_move(109, 100, 8));
  EXPECT_TRUE(tracking.should_begin_move(94, 94, 8));

  tracking.released();
  EXPECT_FALSE(tracking.should_begin_move(140, 100, 8))
      << "released: a double click stays the page's";

  // Armed with no press held, so the next press must clear it.
  tracking.move_armed = true;
  tracking.pressed({1, 0, 0, 6});
  EXPECT_FALSE(tracking.should_begin_move(40, 0, 8)) << "a new press is not armed by the last one";
}

}  // namespace
}  // namespace kavri::platform::detail
