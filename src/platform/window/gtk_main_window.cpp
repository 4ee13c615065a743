#include "platform/window/gtk_main_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavri::platform {
namespace {

std::int32_t to_physical(int logical, int scale) {
  const long long value = static_cast<long long>(logical) * scale;
  return static_cast<std::int32_t>(std::clamp<long long>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t to_physical_size(int logical, int scale) {
  if (logical <= 0) return 0;
  return static_cast<std::uint32_t>(std::min<long long>(static_cast<long long>(logical) * scale,
                                                        std::numeric_limits<std::uint32_t>::max()));
}

// Positions round down, so that a window at -1 physical pixel on a doubled display stays left of
// the edge instead of jumping onto it.
int to_logical_position(std::int32_t physical, int scale) {
  long long value = physical;
  long long quotient = value / scale;
  if (value % scale != 0 && value < 0) --quotient;
  return static_cast<int>(quotient);
}

int to_logical_size(std::uint32_t physical, int scale) {
  const long long rounded = (static_cast<long long>(physical) + scale / 2) / scale;
  return static_cast<int>(std::clamp<long long>(rounded, 1, std::numeric_limits<int>::max() / 2));
}

class GtkMainWindow : public window_state::MainWindow {
 public:
  explicit GtkMainWindow(GtkWindow* window) : window_(window) {}

  void set_minimum_size_logical(std::uint32_t width, std::uint32_t height) override {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(std::min<std::uint32_t>(width, 1u << 20));
    geometry.min_height = static_cast<int>(std::min<std::uint32_t>(height, 1u << 20));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  void unminimize() override { gtk_window_deiconify(window_); }
  void set_fullscreen(bool on) override {
    requested_fullscreen_ = on;
    if (on) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
  }
  void unmaximize() override {
    requested_maximized_ = false;
    gtk_window_unmaximize(window_);
  }
  void maximize() override {
    requested_maximized_ = true;
    gtk_window_maximize(window_);
  }
  void set_size(std::uint32_t width, std::uint32_t height) override {
    const int scale = this->scale();
    gtk_window_resize(window_, to_logical_size(width, scale), to_logical_size(height, scale));
  }
  void set_position(std::int32_t x, std::int32_t y) override {
    const int scale = this->scale();
    gtk_window_move(window_, to_logical_position(x, scale), to_logical_position(y, scale));
  }

  // A window not on screen yet has no state of its own: it is what was last asked for, which is
  // what the window manager gives it when it appears.
  bool is_minimized() override { return on_screen_state(GDK_WINDOW_STATE_ICONIFIED, false); }
  bool is_fullscreen() override {
    return on_screen_state(GDK_WINDOW_STATE_FULLSCREEN, requested_fullscreen_);
  }
  bool is_maximized() override {
    return on_screen_state(GDK_WINDOW_STATE_MAXIMIZED, requested_maximized_);
  }

  // The position GTK moves the window by (the frame's corner with the north-west gravity), so
  // that what is recorded is what a later start asks for. A hidden window answers the place it
  // will be shown at.
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() override {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    const int scale = this->scale();
    return std::make_pair(to_physical(x, scale), to_physical(y, scale));
  }
  // The size GTK resizes the window to. The window has no system frame, so this is its outer
  // size; with a frame, recording the frame as well would grow the window at every start.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> outer_size() override {
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    const int scale = this->scale();
    return std::make_pair(to_physical_size(width, scale), to_physical_size(height, scale));
  }
  std::optional<double> scale_factor() override { return static_cast<double>(scale()); }

  std::optional<window_state::MonitorArea> current_monitor() override {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    GdkMonitor* monitor = nullptr;
    if (surface != nullptr && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
      monitor = gdk_display_get_monitor_at_window(display, surface);
    } else {
      // Not on screen yet: the monitor at (or nearest to) the centre of where it will appear.
      int x = 0;
      int y = 0;
      int width = 0;
      int height = 0;
      gtk_window_get_position(window_, &x, &y);
      gtk_window_get_size(window_, &width, &height);
      monitor = gdk_display_get_monitor_at_point(display, x + width / 2, y + height / 2);
    }
    if (monitor == nullptr) return std::nullopt;
    return monitor_area_of(monitor);
  }
  std::optional<window_state::MonitorArea> primary_monitor() override {
    GdkMonitor* monitor =
        gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
    if (monitor == nullptr) return std::nullopt;
    return monitor_area_of(monitor);
  }
  std::vector<window_state::MonitorArea> available_monitors() override {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    std::vector<window_state::MonitorArea> monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
        monitors.push_back(monitor_area_of(monitor));
      }
    }
    return monitors;
  }

 private:
  int scale() { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }
  bool on_screen_state(GdkWindowState flag, bool requested) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
    if (surface == nullptr) return requested;
    const GdkWindowState state = gdk_window_get_state(surface);
    if ((state & GDK_WINDOW_STATE_WITHDRAWN) != 0) return requested;
    return (state & flag) != 0;
  }

  GtkWindow* const window_;
  bool requested_maximized_ = false;
  bool requested_fullscreen_ = false;
};

}  // namespace

window_state::MonitorArea monitor_area_of(GdkMonitor* monitor) {
  window_state::MonitorArea area;
  if (const char* model = gdk_monitor_get_model(monitor)) area.name = std::string(model);
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  area.scale_factor = static_cast<double>(scale);
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  area.left = to_physical(work.x, scale);
  area.top = to_physical(work.y, scale);
  area.width = to_physical_size(work.width, scale);
  area.height = to_physical_size(work.height, scale);
  return area;
}

std::unique_ptr<window_state::MainWindow> make_gtk_main_window(GtkWindow* window) {
  return std::make_unique<GtkMainWindow>(window);
}

}  // namespace kavri::platform
