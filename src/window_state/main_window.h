#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window_state/placement.h"

namespace kavri::window_state {

// What the state service asks of the main window; the shell's adapter speaks to the display.
// Every call is made on the main thread. Requests report nothing: their failures are ignored.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual void set_minimum_size_logical(std::uint32_t width, std::uint32_t height) = 0;
  virtual void unminimize() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void unmaximize() = 0;
  virtual void maximize() = 0;
  virtual void set_size(std::uint32_t width, std::uint32_t height) = 0;
  virtual void set_position(std::int32_t x, std::int32_t y) = 0;
  virtual bool is_minimized() = 0;
  virtual bool is_fullscreen() = 0;
  virtual bool is_maximized() = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() = 0;
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> outer_size() = 0;
  virtual std::optional<double> scale_factor() = 0;
  virtual std::optional<MonitorArea> current_monitor() = 0;
  virtual std::optional<MonitorArea> primary_monitor() = 0;
  virtual std::vector<MonitorArea> available_monitors() = 0;
};

}  // namespace kavri::window_state
