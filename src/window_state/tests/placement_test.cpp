/*
 * Checks placement by value: each table row pairs a saved geometry and a monitor list with the
 * exact rectangle expected, and a separate test drives the overlap search with extreme sizes. The
 * builders turn a null name or an omitted corner into an unset optional, so a row spells out only
 * what its rule depends on.
 */
#include "window_state/placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kavri::window_state {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in Placement's own
// namespace, outside the unnamed one. A failure then reads like "150,90 1500x1050".
void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

namespace {

MonitorArea monitor(const char* name, double scale, int left, int top, unsigned w, unsigned h) {
  MonitorArea m;
  if (name) m.name = name;
  m.scale_factor = scale;
  m.left = left;
  m.top = top;
  m.width = w;
  m.height = h;
  return m;
}

// `mx` and `my` are the corner of the monitor the window was saved on; offsets are measured from
// it when the monitor is found by name.
NormalBounds saved(int x, int y, unsigned w, unsigned h, double scale, const char* name = nullptr,
                   std::optional<int> mx = std::nullopt, std::optional<int> my = std::nullopt) {
  NormalBounds g;
  g.x = x;
  g.y = y;
  g.width = w;
  g.height = h;
  g.scale_factor = scale;
  if (name) g.monitor_name = name;
  g.monitor_x = mx;
  g.monitor_y = my;
  return g;
}

struct Case {
  const char* label;
  NormalBounds geometry;
  std::vector<MonitorArea> monitors;
  std::optional<MonitorArea> primary;
  Placement expected;
};

// In the row with ratio 8, 2.0 / 0.25 is held at 4, so 300x200 grows to 1200x800 and is then
// raised to the minimum 900x620 times 2.0, giving 1800x1240. Unheld, the width would be 2400, so
// the row tells the two apart.
TEST(PlaceRestoredWindow, Table) {
  const MonitorArea left = monitor("DP-1", 1.0, 0, 0, 1920, 1040);
  // Shares the edge x = 1920 with `left`. A window from 1420 to 2420 therefore covers 500 pixels
  // of each, which makes the tie row, and is then clamped to start at 1920.
  const MonitorArea right = monitor("HDMI-1", 1.0, 1920, 0, 1920, 1040);
  const MonitorArea big = monitor("DP-2", 1.5, 0, 0, 3840, 2100);
  // Clamping puts the far edge on the work area's edge: x 3500 becomes 3840 - 1000 = 2840 and y
  // 900 becomes 1040 - 700 = 340. Centring halves the free space: 1920 + (1920 - 1000) / 2 = 2380.
  // The default 1380x860 at factor 1.5 is 2070x1290, so its x is (3840 - 2070) / 2 = 885.
  const std::vector<Case> cases = {
      {"no monitors: size raised to the minimum, position kept, no clamp",
       saved(-5000, 7000, 400, 300, 1.0),
       {},
       std::nullopt,
       {-5000, 7000, 900, 620}},
      {"found by name, rescaled 1.0 to 1.5: size and offset grow",
       saved(100, 60, 1000, 700, 1.0, "DP-2", 0, 0),
       {big},
       std::nullopt,
       {150, 90, 1500, 1050}},
      {"found by name on another place: offset kept from the work area's corner",
       saved(2020, 50, 1000, 700, 1.0, "HDMI-1", 1920, 0),
       {right, left},
       std::nullopt,
       {2020, 50, 1000, 700}},
      {"found by name, offset scaled then clamped into the work area",
       saved(1000, 800, 1000, 700, 1.0, "DP-2", 0, 0),
       {big},
       std::nullopt,
       {1500, 2100 - 1050, 1500, 1050}},
      {"ratio 8 held at 4",
       saved(0, 0, 300, 200, 0.25, "X", 0, 0),
       {monitor("X", 2.0, 0, 0, 8000, 8000)},
       std::nullopt,
       {0, 0, 1800, 1240}},
      {"renamed monitor: found by overlap, position kept",
       saved(2000, 100, 1000, 700, 1.0, "gone"),
       {left, right},
       std::nullopt,
       {2000, 100, 1000, 700}},
      {"found by overlap: only clamped",
       saved(3500, 900, 1000, 700, 1.0),
       {left, right},
       std::nullopt,
       {2840, 340, 1000, 700}},
      {"tie won by the later monitor",
       saved(1420, 100, 1000, 700, 1.0),
       {left, right},
       std::nullopt,
       {1920, 100, 1000, 700}},
      {"no overlap, no name: centred on the primary monitor",
       saved(-9000, -9000, 1000, 700, 1.0),
       {left, right},
       right,
       {2380, 170, 1000, 700}},
      {"no overlap, primary not found: centred on the first monitor",
       saved(-9000, -9000, 1000, 700, 1.0),
       {left, right},
       monitor(nullptr, 1.0, 5, 5, 10, 10),
       {460, 170, 1000, 700}},
      {"98 % in both directions: default size centred",
       saved(0, 0, 1900, 1030, 1.0),
       {left},
       std::nullopt,
       {270, 90, 1380, 860}},
      {"98 % in one direction only: kept",
       saved(0, 0, 1900, 800, 1.0),
       {left},
       std::nullopt,
       {0, 0, 1900, 800}},
      {"default size scaled by the monitor's factor",
       saved(0, 0, 3840, 2100, 1.5),
       {big},
       std::nullopt,
       {885, 405, 2070, 1290}},
      {"bad scale factor counts as 1.0",
       saved(0, 0, 1000, 700, 1.0),
       {monitor("A", 0.0, 0, 0, 1920, 1040)},
       std::nullopt,
       {0, 0, 1000, 700}},
      {"work area smaller than the minimum: minimum wins",
       saved(0, 0, 500, 400, 1.0),
       {monitor("A", 1.0, 0, 0, 800, 600)},
       std::nullopt,
       {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(place_restored_window(c.geometry, c.monitors, c.primary), c.expected) << c.label;
  }
}

TEST(MonitorWithLargestOverlap, HugeRectangleSaturatesAndLaterWins) {
  const std::vector<MonitorArea> monitors = {monitor("a", 1, 0, 0, 4294967295u, 4294967295u),
                                             monitor("b", 1, 0, 0, 4294967295u, 4294967295u)};
  // The overlap is just under 2^64, more than a signed 64-bit area could hold.
  const PlacementRect rect{0, 0, 4294967295u, 4294967295u};
  EXPECT_EQ(monitor_with_largest_overlap(monitors, rect), 1u);
  // This rectangle touches neither monitor, yet index 1 comes back: zero overlaps tie too, so the
  // index alone does not reveal a miss.
  EXPECT_EQ(monitor_with_largest_overlap(monitors, PlacementRect{-10, -10, 5, 5}), 1u);
}

}  // namespace
}  // namespace kavri::window_state
