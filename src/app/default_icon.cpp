#include "app/default_icon.h"

#include <cstddef>
#include <utility>

namespace kavri::app {
namespace {

struct Colour {
  std::uint8_t r, g, b;
};

constexpr Colour kTeal{0x00, 0x80, 0x80};
constexpr Colour kFrameDark{0x40, 0x40, 0x40};
constexpr Colour kGrey{0xc0, 0xc0, 0xc0};
constexpr Colour kNavy{0x00, 0x00, 0x80};
constexpr Colour kWhite{0xff, 0xff, 0xff};
constexpr Colour kOrange{0xf2, 0x83, 0x1e};
constexpr Colour kYellow{0xff, 0xe6, 0x00};

// "RSS" in a 3 x 5 pixel font, one string per row; '#' is a lit pixel.
constexpr const char* kLabel[5] = {
    "##. .## .##", "#.# #.. #..", "##. .#. .#.", "#.# ..# ..#", "#.# ##. ##.",
};

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kIconSize) * kIconSize * 4, 0) {}

  void set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= kIconSize || y >= kIconSize) return;
    const std::size_t at =
        (static_cast<std::size_t>(y) * kIconSize + static_cast<std::size_t>(x)) * 4;
    pixels_[at] = c.r;
    pixels_[at + 1] = c.g;
    pixels_[at + 2] = c.b;
    pixels_[at + 3] = 0xff;
  }

  // The rectangle from (x0, y0) to (x1, y1), both corners included.
  void fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
  }

  std::vector<std::uint8_t> take() { return std::move(pixels_); }

 private:
  std::vector<std::uint8_t> pixels_;
};

}  // namespace

std::vector<std::uint8_t> draw_default_icon() {
  Canvas canvas;
  canvas.fill(0, 0, 31, 31, kTeal);
  // The window: a dark outline with its hard shadow, grey face.
  canvas.fill(4, 5, 29, 29, kFrameDark);
  canvas.fill(2, 3, 27, 27, kFrameDark);
  canvas.fill(3, 4, 26, 26, kGrey);
  // Caption bar with the label.
  canvas.fill(4, 5, 25, 11, kNavy);
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; kLabel[row][column] != '\0'; ++column) {
      if (kLabel[row][column] == '#') canvas.set(6 + column, 6 + row, kWhite);
    }
  }
  // The pane, and in it the feed symbol: an orange tile, a yellow dot in its lower left corner
  // and two arcs around the dot.
  canvas.fill(4, 13, 25, 25, kWhite);
  const int left = 9, top = 14, right = 20, bottom = 25;
  canvas.fill(left, top, right, bottom, kOrange);
  const int cx = left + 2, cy = bottom - 2;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const int dx = x - cx, dy = cy - y;
      const int d2 = dx * dx + dy * dy;
      if (d2 <= 2) {
        canvas.set(x, y, kYellow);
      } else if (dx >= 0 && dy >= 0 && ((d2 >= 16 && d2 <= 30) || (d2 >= 56 && d2 <= 76))) {
        canvas.set(x, y, kYellow);
      }
    }
  }
  return canvas.take();
}

}  // namespace kavri::app
