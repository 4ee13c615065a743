// Moving and resizing the frameless window start from the pointer press that the page saw. The
// page's request arrives after the press, so the view's presses are remembered here. A move is
// only begun once the pointer has travelled past the drag threshold with the button still held:
// a press that is released where it was stays a click, and a double click on the caption reaches
// the page (which maximises the window) instead of the window manager.
#pragma once

#include <gtk/gtk.h>

#include <array>
#include <cstdint>

namespace kavri::platform::detail {

struct PointerTracking {
  struct Press {
    unsigned button = 0;
    int x_root = 0;
    int y_root = 0;
    std::uint32_t time = 0;
  };

  Press press;
  bool held = false;        // the press's button is still down
  bool move_armed = false;  // the page asked to move the window with this press

  void pressed(const Press& p) {
    press = p;
    held = true;
    move_armed = false;
  }
  void released() {
    held = false;
    move_armed = false;
  }
  // Whether a motion to (X, Y) should begin the armed move.
  bool should_begin_move(int x_root, int y_root, int threshold) const {
    if (!held || !move_armed) return false;
    const int dx = x_root - press.x_root;
    const int dy = y_root - press.y_root;
    return dx * dx + dy * dy > threshold * threshold;
  }
};

// Connects press, release and motion of VIEW to TRACKING; a motion past the threshold after an
// armed press begins the window manager's move of WINDOW. Answers the three handler ids.
std::array<unsigned long, 3> connect_pointer_tracking(GtkWidget* view, GtkWindow* window,
                                                      PointerTracking& tracking);

// Begins the window manager's resize of WINDOW from EDGE with the held press; false when no
// press is held.
bool begin_resize(GtkWindow* window, GdkWindowEdge edge, const PointerTracking& tracking);

}  // namespace kavri::platform::detail
