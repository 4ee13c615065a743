/*
 * Feeds a view's button and motion signals into a PointerTracking owned by the caller, and hands
 * moves and resizes to the window manager. A button press is recorded first; a move starts later
 * from the motion handler once should_begin_move agrees, while begin_resize starts at once from
 * the same record. The signal handlers return FALSE, so the view still handles the events itself.
 * They hold the tracking by plain pointer, so it must outlive them.
 */
#include "platform/page_ops/pointer_tracking.h"

#include <gtk/gtk.h>

namespace kavri::platform::detail {
namespace {

struct Binding {
  GtkWindow* window;
  PointerTracking* tracking;
};

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  // GTK sends a double click's second press twice, as GDK_BUTTON_PRESS and then GDK_2BUTTON_PRESS.
  // Recording the extra event would call pressed() again and drop a move armed in between.
  if (event->type == GDK_BUTTON_PRESS) {
    binding->tracking->pressed({event->button, static_cast<int>(event->x_root),
                                static_cast<int>(event->y_root), event->time});
  }
  return FALSE;
}

gboolean on_release(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<Binding*>(data)->tracking->released();
  return FALSE;
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  PointerTracking& tracking = *binding->tracking;
  int threshold = 8;
  g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
  if (!tracking.should_begin_move(static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                                  threshold)) {
    return FALSE;
  }
  // Disarmed first, so one press begins at most one move and later motions stop at
  // should_begin_move.
  tracking.move_armed = false;
  // The window manager takes the pointer from here; the release never reaches the view.
  tracking.held = false;
  // Button and position are those of the press, not of this motion, which keeps the grabbed point
  // under the pointer.
  gtk_window_begin_move_drag(binding->window, static_cast<gint>(tracking.press.button),
                             tracking.press.x_root, tracking.press.y_root, event->time);
  return FALSE;
}

void free_binding(gpointer data, GClosure*) { delete static_cast<Binding*>(data); }

}  // namespace

std::array<unsigned long, 3> connect_pointer_tracking(GtkWidget* view, GtkWindow* window,
                                                      PointerTracking& tracking) {
  gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                  GDK_POINTER_MOTION_MASK | GDK_BUTTON_MOTION_MASK);
  // One binding per handler, each freed with its handler when the view goes.
  return {
      g_signal_connect_data(view, "button-press-event", G_CALLBACK(on_press),
                            new Binding{window, &tracking}, free_binding, GConnectFlags{}),
      g_signal_connect_data(view, "button-release-event", G_CALLBACK(on_release),
                            new Binding{window, &tracking}, free_binding, GConnectFlags{}),
      g_signal_connect_data(view, "motion-notify-event", G_CALLBACK(on_motion),
                            new Binding{window, &tracking}, free_binding, GConnectFlags{}),
  };
}

bool begin_resize(GtkWindow* window, GdkWindowEdge edge, const PointerTracking& tracking) {
  if (!tracking.held) return false;
  gtk_window_begin_resize_drag(window, edge, static_cast<gint>(tracking.press.button),
                               tracking.press.x_root, tracking.press.y_root, tracking.press.time);
  return true;
}

}  // namespace kavri::platform::detail
