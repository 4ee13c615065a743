// The main window's normal (not maximised) rectangle and the monitor it was on: what the
// window-state document stores and what placing a restored window starts from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavri::window_state {

struct NormalBounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale_factor = 1.0;
  std::optional<std::string> monitor_name;
  std::optional<std::int32_t> monitor_x;
  std::optional<std::int32_t> monitor_y;
  bool operator==(const NormalBounds&) const = default;
};

}  // namespace kavri::window_state
