// The main window as the window-state service sees it, spoken to through GTK 3 on X11. GTK
// reports and takes logical pixels; the service works in physical ones, which on X11 are the
// logical ones times the display's integer scale factor.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "window_state/main_window.h"

namespace kavri::platform {

// WINDOW must outlive the adapter. Every call on the main thread.
std::unique_ptr<window_state::MainWindow> make_gtk_main_window(GtkWindow* window);

// One monitor of the display: its model (the X11 output's name), scale and work area in
// physical desktop pixels.
window_state::MonitorArea monitor_area_of(GdkMonitor* monitor);

}  // namespace kavri::platform
