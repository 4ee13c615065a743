/*
 * Maps the persisted window state to and from JSON through record descriptors, and judges whether
 * a state's values are usable. The traits specializations tell the json framework which members go
 * under which keys; the state's descriptor nests the bounds' one under "normal". Reading and
 * accepting are separate steps: window_state_from_json applies no limits of its own, so a caller
 * runs is_acceptable_window_state on the result before using it.
 */
#include "window_state/window_state_file.h"

#include <cmath>

#include "json/json.h"

namespace kavri::json {

template <>
struct kind::ChoiceTraits<window_state::WindowMode> {
  // Same order as the WindowMode enumerators, so index 1, "maximized", lines up with kMaximized;
  // change both together.
  static constexpr std::string_view kNames[] = {"windowed", "maximized", "fullscreen"};
  static constexpr bool kAcceptsSingleKeyObject = true;
};

template <>
struct RecordTraits<window_state::NormalBounds> {
  static const RecordDescriptor<window_state::NormalBounds>& descriptor() {
    using window_state::NormalBounds;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const RecordDescriptor<NormalBounds> d(
        "NormalBounds",
        {
            field<&NormalBounds::x, kind::I32>("x"),
            field<&NormalBounds::y, kind::I32>("y"),
            field<&NormalBounds::width, kind::U32>("width"),
            field<&NormalBounds::height, kind::U32>("height"),
            field<&NormalBounds::scale_factor, kind::F64>("scale_factor"),
            field<&NormalBounds::monitor_name, kind::OptionalText>("monitor_name",
                                                                   Presence::kDefaulted),
            field<&NormalBounds::monitor_x, kind::OptionalI32>("monitor_x", Presence::kDefaulted),
            field<&NormalBounds::monitor_y, kind::OptionalI32>("monitor_y", Presence::kDefaulted),
        });
    return d;
  }
};

template <>
struct RecordTraits<window_state::PersistedWindowState> {
  static const RecordDescriptor<window_state::PersistedWindowState>& descriptor() {
    using window_state::PersistedWindowState;
    static const RecordDescriptor<PersistedWindowState> d(
        "PersistedWindowState",
        {
            field<&PersistedWindowState::version, kind::U8>("version"),
            field<&PersistedWindowState::mode, kind::Choice<window_state::WindowMode>>("mode"),
            field<&PersistedWindowState::normal, kind::Record<window_state::NormalBounds>>(
                "normal"),
        });
    return d;
  }
};

}  // namespace kavri::json

namespace kavri::window_state {

Result<PersistedWindowState> window_state_from_json(std::string_view bytes) {
  return json::record_from_text<PersistedWindowState>(bytes);
}

std::string window_state_to_json(const PersistedWindowState& state) {
  return json::record_to_json(state, json::Layout::kPretty);
}

bool is_acceptable_window_state(const PersistedWindowState& state) {
  const double s = state.normal.scale_factor;
  // Both ends of the scale range are inclusive, and NaN or infinity is refused. A 100 × 100 window
  // at scale 0.25 passes, while a width of 99 fails. Position and monitor fields are not examined,
  // so a negative x does not cause rejection.
  return state.version == 1 && state.normal.width >= 100 && state.normal.height >= 100 &&
         std::isfinite(s) && s >= 0.25 && s <= 8;
}

}  // namespace kavri::window_state
