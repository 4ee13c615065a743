// The window-state document (window-state-v1.json): read from the file's bytes and written
// pretty-printed, on the record framework of json/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "window_state/normal_bounds.h"

namespace kavri::window_state {

enum class WindowMode : std::uint8_t { kWindowed, kMaximized, kFullscreen };

struct PersistedWindowState {
  std::uint8_t version = 1;
  WindowMode mode = WindowMode::kWindowed;
  NormalBounds normal;
  bool operator==(const PersistedWindowState&) const = default;
};

Result<PersistedWindowState> window_state_from_json(std::string_view bytes);
std::string window_state_to_json(const PersistedWindowState& state);

// Whether a read document may be used: version 1, at least 100 × 100, a scale from 0.25 to 8.
bool is_acceptable_window_state(const PersistedWindowState& state);

}  // namespace kavri::window_state
