#include "platform/shell/stage_cover.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace kavri::platform {
namespace {

// However the view fares, the cover does not outlive this: the page below it takes input anyway,
// but the user must not look at a stale picture for long.
constexpr gint64 kLongestCoverMicroseconds = 5 * G_USEC_PER_SEC;

// The sample drawing is a quarter of the view's size each way: enough to tell a page from a flat
// colour, cheap enough for every frame of the short time the cover lasts.
constexpr double kSampleScale = 0.25;

struct Watch {
  GtkWidget* cover = nullptr;   // weak: null once destroyed
  GtkWidget* window = nullptr;  // weak
  gint64 started = 0;
};

void free_watch(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  for (GtkWidget** widget : {&watch->cover, &watch->window}) {
    if (*widget != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(*widget), reinterpret_cast<gpointer*>(widget));
    }
  }
  delete watch;
}

gboolean draw_picture(GtkWidget*, cairo_t* cr, gpointer data) {
  auto* picture = static_cast<GdkPixbuf*>(data);
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  // A window larger than the stage (restored maximised) shows the picture's corner colour
  // around it rather than the flat view.
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* corner = pixels + (height - 1) * stride + (width - 1) * channels;
  cairo_set_source_rgb(cr, corner[0] / 255.0, corner[1] / 255.0, corner[2] / 255.0);
  cairo_paint(cr);
  gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

// The display server paints a window's background the moment it maps, before the program has
// drawn anything. GDK hands a surface of the window's own kind to X11 as its background pixmap.
void set_window_background(GtkWidget* window, GdkPixbuf* picture) {
  GdkWindow* native = gtk_widget_get_window(window);
  if (native == nullptr) return;
  cairo_pattern_t* pattern = nullptr;
  if (picture != nullptr) {
    cairo_surface_t* surface = gdk_window_create_similar_surface(
        native, CAIRO_CONTENT_COLOR, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture));
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(native, pattern);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (pattern != nullptr) cairo_pattern_destroy(pattern);
}

bool more_than_one_colour(GdkPixbuf* picture) {
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  const int channels = gdk_pixbuf_get_n_channels(picture);
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + y * stride;
    for (int x = 0; x < width; ++x) {
      if (std::memcmp(row + x * channels, pixels, 3) != 0) return true;
    }
  }
  return false;
}

// Whether a frame-clock watch of VIEW goes on: the view has drawn only one flat colour so far,
// and the watch, begun at STARTED, has lasted no longer than LONGEST.
bool still_waiting(GtkWidget* view, GdkFrameClock* clock, gint64 started, gint64 longest) {
  if (gdk_frame_clock_get_frame_time(clock) - started > longest) return false;
  return !draws_more_than_one_colour(view);
}

gboolean on_tick(GtkWidget* view, GdkFrameClock* clock, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (watch->cover == nullptr) return G_SOURCE_REMOVE;
  if (still_waiting(view, clock, watch->started, kLongestCoverMicroseconds)) {
    return G_SOURCE_CONTINUE;
  }
  gtk_widget_destroy(watch->cover);
  // A stale picture must not show through where the window grows later.
  if (watch->window != nullptr) set_window_background(watch->window, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool draws_more_than_one_colour(GtkWidget* widget) {
  const int width = static_cast<int>(gtk_widget_get_allocated_width(widget) * kSampleScale);
  const int height = static_cast<int>(gtk_widget_get_allocated_height(widget) * kSampleScale);
  if (width < 2 || height < 2) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kSampleScale, kSampleScale);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::uint32_t first = 0;
  std::memcpy(&first, data, sizeof first);
  bool varied = false;
  for (int y = 0; y < height && !varied; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
      if (pixel != first) {
        varied = true;
        break;
      }
    }
  }
  cairo_surface_destroy(surface);
  return varied;
}

void cover_until_drawn(GdkPixbuf* picture, GtkWidget* window, GtkOverlay* overlay,
                       GtkWidget* view) {
  if (picture == nullptr) return;
  // A window shown before the page's first frame (a second launch early in start-up) has no
  // picture worth showing: the stage holds one flat colour then.
  if (gdk_pixbuf_get_width(picture) < 1 || gdk_pixbuf_get_height(picture) < 1 ||
      gdk_pixbuf_get_n_channels(picture) < 3 || !more_than_one_colour(picture)) {
    g_object_unref(picture);
    return;
  }
  set_window_background(window, picture);
  GtkWidget* cover = gtk_drawing_area_new();
  g_signal_connect_data(
      cover, "draw", G_CALLBACK(draw_picture), picture,
      [](gpointer data, GClosure*) { g_object_unref(data); }, G_CONNECT_DEFAULT);
  gtk_overlay_add_overlay(overlay, cover);
  gtk_overlay_set_overlay_pass_through(overlay, cover, TRUE);
  gtk_widget_show(cover);

  auto* watch = new Watch{cover, window, g_get_monotonic_time()};
  g_object_add_weak_pointer(G_OBJECT(cover), reinterpret_cast<gpointer*>(&watch->cover));
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&watch->window));
  gtk_widget_add_tick_callback(view, on_tick, watch, free_watch);
}

namespace {

constexpr gint64 kLongestShowWaitMicroseconds = 2 * G_USEC_PER_SEC;
constexpr const char* kPendingShow = "kavri-pending-show";

struct PendingShow {
  GtkWidget* window = nullptr;  // weak
  gint64 started = 0;
  bool present = false;
};

void free_pending_show(gpointer data) {
  auto* pending = static_cast<PendingShow*>(data);
  if (pending->window != nullptr) {
    g_object_set_data(G_OBJECT(pending->window), kPendingShow, nullptr);
    g_object_remove_weak_pointer(G_OBJECT(pending->window),
                                 reinterpret_cast<gpointer*>(&pending->window));
  }
  delete pending;
}

gboolean on_show_tick(GtkWidget* view, GdkFrameClock* clock, gpointer data) {
  auto* pending = static_cast<PendingShow*>(data);
  if (pending->window == nullptr) return G_SOURCE_REMOVE;
  if (still_waiting(view, clock, pending->started, kLongestShowWaitMicroseconds)) {
    return G_SOURCE_CONTINUE;
  }
  GtkWidget* window = pending->window;
  const bool present = pending->present;
  g_object_set_data(G_OBJECT(window), kPendingShow, nullptr);
  gtk_widget_show(window);
  if (present) gtk_window_present(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

void show_window_once_drawn(GtkWindow* window, GtkWidget* view) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (g_object_get_data(G_OBJECT(window), kPendingShow) != nullptr) return;
  if (gtk_widget_get_visible(widget) || view == nullptr || !gtk_widget_get_mapped(view) ||
      draws_more_than_one_colour(view)) {
    gtk_widget_show(widget);
    return;
  }
  auto* pending = new PendingShow{widget, g_get_monotonic_time(), false};
  g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&pending->window));
  g_object_set_data(G_OBJECT(window), kPendingShow, pending);
  gtk_widget_add_tick_callback(view, on_show_tick, pending, free_pending_show);
}

void present_window_once_shown(GtkWindow* window) {
  auto* pending = static_cast<PendingShow*>(g_object_get_data(G_OBJECT(window), kPendingShow));
  if (pending != nullptr) {
    pending->present = true;
    return;
  }
  gtk_window_present(window);
}

}  // namespace kavri::platform
