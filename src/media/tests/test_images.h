// Fixtures made at test time with the same libraries the decoders use (and by hand for icons),
// so that every format, layout and damage case is a few lines of test code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "media/decoded_image.h"
#include "media/decoders.h"

namespace kavri::media::test_images {

Bytes as_bytes(const std::string& data);

// A deterministic pattern: sample c of pixel (x, y), scaled to the depth's range.
std::uint16_t pattern_sample(std::uint32_t x, std::uint32_t y, int c, int bit_depth);
DecodedImage pattern_image(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                           int bit_depth);
DecodedImage noise_image(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                         std::uint32_t seed);
// The sample as a number, whatever the depth (16-bit samples are big-endian).
std::uint16_t sample_at(const DecodedImage& image, std::uint32_t x, std::uint32_t y, int c);

// PNG written by libpng: rows in the file's own format (packed below 8 bits, big-endian at 16).
struct PngFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int colour_type = 0;  // PNG_COLOR_TYPE_*
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<std::uint8_t> rows;     // height * row bytes
  std::vector<std::uint8_t> palette;  // RGB triples, for palette images
  std::vector<std::uint8_t> trns;     // palette alphas, or one grey / RGB value (16-bit each)
  int compression_level = 6;
};
std::string make_png(const PngFixture& fixture);
// A PNG of the image's own layout and depth (samples taken as they are stored).
std::string make_png(const DecodedImage& image, int compression_level = 1);

// JPEG written by libjpeg: components 1 (grey), 3 (RGB stored as YCbCr), or 4 with the file's
// colour space JCS_CMYK or JCS_YCCK (samples given as CMYK, stored as given).
std::string make_jpeg(std::uint32_t width, std::uint32_t height, int components,
                      const std::vector<std::uint8_t>& samples, bool progressive = false,
                      bool ycck = false, int quality = 95);

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<std::uint8_t> indices;  // width * height, top to bottom
  int transparent = -1;
  std::vector<std::uint8_t> local_palette;  // RGB triples; empty: the global one
};
GifFrame gif_frame(int left, int top, int width, int height, std::vector<std::uint8_t> indices,
                   bool interlaced = false, int transparent = -1,
                   std::vector<std::uint8_t> local_palette = {});
// A GIF89a written by giflib with a global palette of 2^n RGB triples.
std::string make_gif(int screen_width, int screen_height, const std::vector<std::uint8_t>& palette,
                     const std::vector<GifFrame>& frames);

std::string make_webp(const DecodedImage& rgb_or_rgba, bool lossless);
// An animated WebP of RGBA frames on a canvas of their size, assembled by WebPAnimEncoder.
std::string make_animated_webp(const std::vector<DecodedImage>& frames);

// A BITMAPINFOHEADER icon image: the colour rows bottom-up and the AND mask after them.
struct DibFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;  // the image's height; the header gets twice that
  int bits = 32;
  std::vector<std::uint8_t> palette;          // BGRX quads
  std::vector<std::uint8_t> indices_or_bgra;  // per pixel top to bottom: an index, BGR or BGRA
  std::vector<bool> transparent;              // per pixel, top to bottom; empty: all opaque
  bool with_mask = true;
};
std::string make_dib(const DibFixture& fixture);

struct IcoEntry {
  std::string data;
  int width = 0;  // as the directory records it (0 means 256)
  int height = 0;
  int bits = 32;
};
std::string make_ico(const std::vector<IcoEntry>& entries);

}  // namespace kavri::media::test_images
