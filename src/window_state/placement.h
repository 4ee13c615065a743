// Where a restored main window goes: a pure function of the saved geometry and the monitors the
// display reports, so it is tested with tables instead of a display. Our own code: the rules
// (rename fallback, rescale ratio, the nearly-full default) are KAVRI's, no library has them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "window_state/normal_bounds.h"

namespace kavri::window_state {

// One monitor: its name, scale factor and work area in physical desktop pixels.
struct MonitorArea {
  std::optional<std::string> name;
  double scale_factor = 1.0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const MonitorArea&) const = default;
};

struct Placement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Placement&) const = default;
};

struct PlacementRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Index of the monitor whose work area overlaps `rect` most; the later one wins a tie.
// `monitors` must not be empty.
std::size_t monitor_with_largest_overlap(const std::vector<MonitorArea>& monitors,
                                         const PlacementRect& rect);

// `primary` is the primary monitor's work area as the display reports it, if it can say.
Placement place_restored_window(const NormalBounds& saved, const std::vector<MonitorArea>& monitors,
                                const std::optional<MonitorArea>& primary);

}  // namespace kavri::window_state
