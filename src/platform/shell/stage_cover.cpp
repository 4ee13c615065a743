#include "platform/shell/stage_cover.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace kavri::platform {
namespace {

// However the view fares, the cover does not outlive this: the page below it takes input anyway,
// but the user must not look at a stale picture for long.
constexpr gint64 kLongestCoverMicroseconds = 5 * G_USEC_PER_SEC;

// A view smaller than this each way has drawn nothing worth a picture.
constexpr int kSmallestDrawn = 8;

// Set on a view while its window is shown because the view was just found drawn: the picture
// taken as the window is shown (stage_picture) needs no second look at the same frame.
constexpr const char* kFoundDrawn = "kavri-found-drawn";

void show_found_drawn(GtkWidget* window, GtkWidget* view) {
  g_object_ref(view);
  g_object_set_data(G_OBJECT(view), kFoundDrawn, GINT_TO_POINTER(1));
  gtk_widget_show(window);
  g_object_set_data(G_OBJECT(view), kFoundDrawn, nullptr);
  g_object_unref(view);
}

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

// The colour of WIDGET's bottom-right pixel, drawn alone: the stage's picture lives with the
// display server, and reading a pixel of it back would wait for the server to finish copying.
void corner_colour(GtkWidget* widget, double rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (width < 1 || height < 1) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(image);
  cairo_translate(cr, 1 - width, 1 - height);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, cairo_image_surface_get_data(image), sizeof pixel);
  cairo_surface_destroy(image);
  const unsigned alpha = pixel >> 24;
  for (int channel = 0; channel < 3; ++channel) {
    const unsigned value = (pixel >> (16 - 8 * channel)) & 0xff;
    // Stored premultiplied; the page is opaque, so this only guards a transparent corner.
    rgb[channel] = alpha == 0 ? 0 : std::min(1.0, value / static_cast<double>(alpha));
  }
}

gboolean draw_picture(GtkWidget*, cairo_t* cr, gpointer data) {
  const auto* picture = static_cast<const StagePicture*>(data);
  // A window larger than the stage (restored maximised) shows the picture's corner colour
  // around it rather than the flat view.
  cairo_set_source_rgb(cr, picture->corner[0], picture->corner[1], picture->corner[2]);
  cairo_paint(cr);
  cairo_set_source_surface(cr, picture->surface.get(), 0, 0);
  cairo_paint(cr);
  return TRUE;
}

// The display server paints a window's background the moment it maps, before the program has
// drawn anything. GDK hands a surface of the window's own kind to X11 as its background pixmap,
// which the picture already is.
void set_window_background(GtkWidget* window, cairo_surface_t* picture) {
  GdkWindow* native = gtk_widget_get_window(window);
  if (native == nullptr) return;
  cairo_pattern_t* pattern =
      picture != nullptr ? cairo_pattern_create_for_surface(picture) : nullptr;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_pattern(native, pattern);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (pattern != nullptr) cairo_pattern_destroy(pattern);
}

// Whether a frame-clock watch begun at STARTED has lasted longer than LONGEST.
bool watched_too_long(GdkFrameClock* clock, gint64 started, gint64 longest) {
  return gdk_frame_clock_get_frame_time(clock) - started > longest;
}

// Whether a frame-clock watch of VIEW goes on: the view has drawn only one flat colour so far,
// and the watch, begun at STARTED, has lasted no longer than LONGEST.
bool still_waiting(GtkWidget* view, GdkFrameClock* clock, gint64 started, gint64 longest) {
  return !watched_too_long(clock, started, longest) && !draws_more_than_one_colour(view);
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

// Drawn at its own size: the view's picture is then copied as it is, where a drawing scaled
// down went through the image filter over every pixel of the view (13-21 ms for a window of
// 1380 x 860 at load 7, against 5-7 ms for the copy), twice on the main thread while the window
// was being shown and on every frame while the cover lies over the view.
bool draws_more_than_one_colour(GtkWidget* widget) {
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  if (width < kSmallestDrawn || height < kSmallestDrawn) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::uint32_t first = 0;
  std::memcpy(&first, data, sizeof first);
  bool varied = false;
  for (int y = 0; y < height && !varied; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, row + x * 4, sizeof pixel);
      if (pixel != first) {
        varied = true;
        break;
      }
    }
  }
  cairo_surface_destroy(surface);
  return varied;
}

void StagePicture::Release::operator()(cairo_surface_t* surface) const {
  cairo_surface_destroy(surface);
}

std::unique_ptr<StagePicture> stage_picture(GtkOffscreenWindow* stage, GtkWidget* window,
                                            GtkWidget* view) {
  cairo_surface_t* drawn = gtk_offscreen_window_get_surface(stage);
  GdkWindow* native = gtk_widget_get_window(window);
  // A window shown before the page's first frame (a second launch early in start-up) has no
  // picture worth showing: the stage holds one flat colour then.
  if (drawn == nullptr || native == nullptr) return nullptr;
  if (g_object_get_data(G_OBJECT(view), kFoundDrawn) == nullptr &&
      !draws_more_than_one_colour(view)) {
    return nullptr;
  }
  const int width = gtk_widget_get_allocated_width(GTK_WIDGET(stage));
  const int height = gtk_widget_get_allocated_height(GTK_WIDGET(stage));
  if (width < 1 || height < 1) return nullptr;
  auto picture = std::make_unique<StagePicture>();
  // Copied within the display server, where both surfaces live: the stage's own goes with it.
  picture->surface.reset(
      gdk_window_create_similar_surface(native, CAIRO_CONTENT_COLOR, width, height));
  cairo_t* cr = cairo_create(picture->surface.get());
  cairo_set_source_surface(cr, drawn, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  corner_colour(view, picture->corner);
  return picture;
}

void cover_until_drawn(std::unique_ptr<StagePicture> picture, GtkWidget* window,
                       GtkOverlay* overlay, GtkWidget* view) {
  if (picture == nullptr) return;
  set_window_background(window, picture->surface.get());
  GtkWidget* cover = gtk_drawing_area_new();
  g_signal_connect_data(
      cover, "draw", G_CALLBACK(draw_picture), picture.release(),
      [](gpointer data, GClosure*) { delete static_cast<StagePicture*>(data); }, G_CONNECT_DEFAULT);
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
  const bool timed_out = watched_too_long(clock, pending->started, kLongestShowWaitMicroseconds);
  const bool drawn = !timed_out && draws_more_than_one_colour(view);
  if (!timed_out && !drawn) return G_SOURCE_CONTINUE;
  GtkWidget* window = pending->window;
  const bool present = pending->present;
  g_object_set_data(G_OBJECT(window), kPendingShow, nullptr);
  if (drawn) {
    show_found_drawn(window, view);
  } else {
    gtk_widget_show(window);
  }
  if (present) gtk_window_present(GTK_WINDOW(window));
  return G_SOURCE_REMOVE;
}

}  // namespace

void show_window_once_drawn(GtkWindow* window, GtkWidget* view) {
  GtkWidget* widget = GTK_WIDGET(window);
  if (g_object_get_data(G_OBJECT(window), kPendingShow) != nullptr) return;
  if (gtk_widget_get_visible(widget) || view == nullptr || !gtk_widget_get_mapped(view)) {
    gtk_widget_show(widget);
    return;
  }
  if (draws_more_than_one_colour(view)) {
    show_found_drawn(widget, view);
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
