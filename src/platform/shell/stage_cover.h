// The picture of the page that stands in for the main view while it moves into the window. The
// view renders its first frames on an offscreen stage, since WebKit renders nothing in a hidden
// window; moving it into the window gives it a new surface, and until the web process has drawn
// into that one the view shows nothing (one flat colour for a second or more on a real display),
// while the page shows its boot screen. So the stage's last picture of the page is the window's
// background from the moment it maps (the display server paints it before the first frame of
// ours) and lies over the view until the view has drawn a frame of its own there.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace kavri::platform {

// The last frame of the view on its stage: a surface of the window's own kind, which lives with
// the display server as the stage's does, so that taking it reads nothing back, and the colour of
// its bottom-right pixel, shown around it in a window larger than the stage.
struct StagePicture {
  struct Release {
    void operator()(cairo_surface_t* surface) const;
  };
  std::unique_ptr<cairo_surface_t, Release> surface;
  double corner[3] = {0, 0, 0};
};

// The picture of VIEW on STAGE for WINDOW (realized); null while the view has drawn only one
// flat colour. Main thread.
std::unique_ptr<StagePicture> stage_picture(GtkOffscreenWindow* stage, GtkWidget* window,
                                            GtkWidget* view);

// Makes PICTURE (null for none) the background of WINDOW (realized, not yet mapped) and lays it
// over VIEW in OVERLAY, input passing through to the view. It goes once VIEW draws a frame that
// is not one flat colour, or after a few seconds at most. Main thread.
void cover_until_drawn(std::unique_ptr<StagePicture> picture, GtkWidget* window,
                       GtkOverlay* overlay, GtkWidget* view);

// Whether a drawing of WIDGET at its size is more than one flat colour (or nothing at all).
bool draws_more_than_one_colour(GtkWidget* widget);

}  // namespace kavri::platform

namespace kavri::platform {

// The page's request to show WINDOW: the page makes it after its first frame, but that frame may
// not have reached VIEW (still on its stage) yet on a busy machine; the window is shown once the
// view draws more than one flat colour, or after two seconds at most. A request to take the focus
// meanwhile (present_window_once_shown) comes after the show. Main thread.
void show_window_once_drawn(GtkWindow* window, GtkWidget* view);
void present_window_once_shown(GtkWindow* window);

}  // namespace kavri::platform
