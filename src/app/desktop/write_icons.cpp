// Build step: writes the program's icon as PNG files for the desktop's icon theme, one per size
// given, each the drawn 32 x 32 icon scaled by a whole factor (pixel for pixel, so its pixel art
// stays sharp): write_icons FOLDER SIZE... makes FOLDER/SIZE.png.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/default_icon.h"
#include "media/decoded_image.h"
#include "media/png_encoder.h"

namespace {

kavri::media::DecodedImage scaled_icon(int size) {
  const std::vector<std::uint8_t> drawn = kavri::app::draw_default_icon();
  const int factor = size / kavri::app::kIconSize;
  kavri::media::DecodedImage image;
  image.width = static_cast<std::uint32_t>(size);
  image.height = static_cast<std::uint32_t>(size);
  image.pixels.resize(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::size_t from =
          (static_cast<std::size_t>(y / factor) * kavri::app::kIconSize + x / factor) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * size + x) * 4;
      for (int c = 0; c < 4; ++c) image.pixels[to + c] = drawn[from + c];
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: write_icons FOLDER SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < kavri::app::kIconSize || size % kavri::app::kIconSize != 0) {
      std::fprintf(stderr, "write_icons: %s is not a whole multiple of the drawn size\n", argv[i]);
      return 2;
    }
    auto png = kavri::media::encode_png(scaled_icon(size));
    if (!png) {
      std::fprintf(stderr, "write_icons: %s\n", png.error().message.c_str());
      return 1;
    }
    const std::string path = std::string(argv[1]) + "/" + argv[i] + ".png";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png->data(), static_cast<std::streamsize>(png->size()));
    if (!out.flush()) {
      std::fprintf(stderr, "write_icons: %s cannot be written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
