/*
 * Works out the position and size of a restored window from its saved bounds and the monitors
 * present now. It picks a target monitor, rescales the saved size to that monitor's factor,
 * derives a position according to how the monitor was found, and clamps it to the monitor. A
 * result that nearly covers a monitor is replaced by a centred default size. Everything is
 * computed from the arguments, with no state kept between calls.
 */
#include "window_state/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavri::window_state {
namespace {

constexpr double kMinWidth = 900;
constexpr double kMinHeight = 620;
constexpr double kDefaultWidth = 1380;
constexpr double kDefaultHeight = 860;
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr double kU32Max = std::numeric_limits<std::uint32_t>::max();

// Rounds halves away from zero and holds the result within [lo, hi].
std::int64_t round_clamped(double v, double lo, double hi) {
  // std::clamp would pass NaN through, and converting NaN to an integer is undefined. With the
  // ranges used here NaN becomes 0.
  if (std::isnan(v)) return static_cast<std::int64_t>(lo < 0 ? 0 : lo);
  return static_cast<std::int64_t>(std::clamp(std::round(v), lo, hi));
}

// Intersection area in 64-bit arithmetic, since an origin plus an extent can exceed 32 bits.
// Rectangles that only touch count as 0, and a product too large for the type saturates.
std::uint64_t overlap(const MonitorArea& m, const PlacementRect& r) {
  const std::int64_t left = std::max<std::int64_t>(m.left, r.x);
  const std::int64_t top = std::max<std::int64_t>(m.top, r.y);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{m.left} + m.width,
                                                    r.x + static_cast<std::int64_t>(r.width));
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{m.top} + m.height,
                                                     r.y + static_cast<std::int64_t>(r.height));
  if (right <= left || bottom <= top) return 0;
  const auto w = static_cast<std::uint64_t>(right - left);
  const auto h = static_cast<std::uint64_t>(bottom - top);
  if (h != 0 && w > std::numeric_limits<std::uint64_t>::max() / h) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return w * h;
}

double usable_scale(double factor) { return (std::isfinite(factor) && factor > 0) ? factor : 1.0; }

std::int32_t to_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp(v, kI32Min, kI32Max));
}

// x' clamped into [start, start + extent - size], never before start.
std::int64_t clamp_into(std::int64_t pos, std::int64_t start, std::uint32_t extent,
                        std::uint64_t size) {
  if (pos < start) return start;
  // When the window is larger than the monitor, far lies before start and start wins: start 0,
  // extent 800 and size 900 give far -100, so the result is 0.
  const std::int64_t far =
      start + static_cast<std::int64_t>(extent) - static_cast<std::int64_t>(size);
  return std::min(pos, std::max(start, far));
}

}  // namespace

// Needs at least one monitor, as it reads the first unconditionally. Ties go to the later monitor,
// so when nothing overlaps the last index is returned; a caller that cares must check the area
// itself.
std::size_t monitor_with_largest_overlap(const std::vector<MonitorArea>& monitors,
                                         const PlacementRect& rect) {
  std::size_t best = 0;
  std::uint64_t best_area = overlap(monitors[0], rect);
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    const std::uint64_t area = overlap(monitors[i], rect);
    if (area >= best_area) {
      best = i;
      best_area = area;
    }
  }
  return best;
}

Placement place_restored_window(const NormalBounds& saved, const std::vector<MonitorArea>& monitors,
                                const std::optional<MonitorArea>& primary) {
  // With no monitor there is no scale factor to apply, so the saved position is kept and only the
  // unscaled minimum size is enforced.
  if (monitors.empty()) {
    return Placement{saved.x, saved.y, std::max<std::uint32_t>(saved.width, 900),
                     std::max<std::uint32_t>(saved.height, 620)};
  }
  // Records how the target was found, because the position is derived differently for each case.
  // The name is tried first, then overlap, then the primary monitor; index 0 remains if all of
  // them fail.
  enum class Found { kByName, kByOverlap, kOther } found = Found::kOther;
  std::size_t target = 0;
  bool chosen = false;
  if (saved.monitor_name) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].name && *monitors[i].name == *saved.monitor_name) {
        target = i;
        found = Found::kByName;
        chosen = true;
        break;
      }
    }
  }
  const PlacementRect saved_rect{saved.x, saved.y, saved.width, saved.height};
  if (!chosen) {
    const std::size_t best = monitor_with_largest_overlap(monitors, saved_rect);
    if (overlap(monitors[best], saved_rect) > 0) {
      target = best;
      found = Found::kByOverlap;
      chosen = true;
    }
  }
  // The primary monitor is recognised by its rectangle. found stays kOther, so the window is
  // centred there.
  if (!chosen && primary) {
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const MonitorArea& m = monitors[i];
      if (m.left == primary->left && m.top == primary->top && m.width == primary->width &&
          m.height == primary->height) {
        target = i;
        break;
      }
    }
  }
  const MonitorArea& t = monitors[target];
  const double factor = usable_scale(t.scale_factor);
  double ratio = factor / saved.scale_factor;
  // NaN must go before the clamp, which would let it through. A saved factor of 0 gives infinity,
  // which the clamp turns into 4.
  if (std::isnan(ratio)) ratio = 1.0;
  ratio = std::clamp(ratio, 0.25, 4.0);

  const std::int64_t w = round_clamped(saved.width * ratio, 0, kU32Max);
  const std::int64_t h = round_clamped(saved.height * ratio, 0, kU32Max);
  const std::int64_t mw = round_clamped(kMinWidth * factor, 0, kU32Max);
  const std::int64_t mh = round_clamped(kMinHeight * factor, 0, kU32Max);
  // The minimum wins over the monitor's size: at factor 1.5 the minimum width is 1350, so a
  // 1280-wide monitor still gets a 1350-wide window.
  const std::int64_t width = std::min(std::max(w, mw), std::max<std::int64_t>(t.width, mw));
  const std::int64_t height = std::min(std::max(h, mh), std::max<std::int64_t>(t.height, mh));

  std::int64_t x = 0;
  std::int64_t y = 0;
  switch (found) {
    case Found::kByName: {
      // The offset from the monitor's old origin is scaled and applied to its present one, so the
      // window follows a monitor that moved. Saved x 2020 on a monitor at 1920 with ratio 1.5
      // lands 150 from the left edge. Without a saved origin the offset is 0.
      const std::int64_t mx = saved.monitor_x.value_or(saved.x);
      const std::int64_t my = saved.monitor_y.value_or(saved.y);
      x = t.left + round_clamped((saved.x - mx) * ratio, -9e18, 9e18);
      y = t.top + round_clamped((saved.y - my) * ratio, -9e18, 9e18);
      break;
    }
    case Found::kByOverlap:
      x = saved.x;
      y = saved.y;
      break;
    case Found::kOther:
      x = t.left + (static_cast<std::int64_t>(t.width) - width) / 2;
      y = t.top + (static_cast<std::int64_t>(t.height) - height) / 2;
      break;
  }
  // Clamping comes after the size is final, because the furthest allowed position depends on it.
  x = to_i32(clamp_into(x, t.left, t.width, static_cast<std::uint64_t>(width)));
  y = to_i32(clamp_into(y, t.top, t.height, static_cast<std::uint64_t>(height)));

  Placement out{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};

  const PlacementRect placed{x, y, static_cast<std::uint64_t>(width),
                             static_cast<std::uint64_t>(height)};
  // Measured again, since a window larger than its target can spill over and overlap another
  // monitor more.
  const MonitorArea& f = monitors[monitor_with_largest_overlap(monitors, placed)];
  // Both sides must reach 98 percent, compared in integers: on 1920 by 1080 that means at least
  // 1882 by 1059.
  if (static_cast<std::uint64_t>(width) * 100 >= std::uint64_t{f.width} * 98 &&
      static_cast<std::uint64_t>(height) * 100 >= std::uint64_t{f.height} * 98) {
    const double n = usable_scale(f.scale_factor);
    // Here the monitor's size is the upper limit, even below the minimum. A 1920 by 1080 monitor
    // at factor 1 and origin 0,0 gives 1380 by 860 at 270,110.
    const std::int64_t dw =
        std::min<std::int64_t>(std::max(round_clamped(kDefaultWidth * n, 0, kU32Max),
                                        round_clamped(kMinWidth * n, 0, kU32Max)),
                               f.width);
    const std::int64_t dh =
        std::min<std::int64_t>(std::max(round_clamped(kDefaultHeight * n, 0, kU32Max),
                                        round_clamped(kMinHeight * n, 0, kU32Max)),
                               f.height);
    out.width = static_cast<std::uint32_t>(dw);
    out.height = static_cast<std::uint32_t>(dh);
    out.x = to_i32(f.left + (static_cast<std::int64_t>(f.width) - dw) / 2);
    out.y = to_i32(f.top + (static_cast<std::int64_t>(f.height) - dh) / 2);
  }
  return out;
}

}  // namespace kavri::window_state
