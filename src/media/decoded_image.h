// A decoded raster as the decoders hand it on: rows packed top to bottom, no padding, channels
// interleaved. 16-bit samples are kept big-endian, the byte order of PNG, so that they travel
// from the PNG decoder to the PNG encoder without a swap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavri::media {

enum class PixelLayout : std::uint8_t { kGrey = 1, kGreyAlpha = 2, kRgb = 3, kRgba = 4 };

inline constexpr int channel_count(PixelLayout layout) { return static_cast<int>(layout); }

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::kRgba;
  int bit_depth = 8;  // 8 or 16
  std::vector<std::uint8_t> pixels;

  int bytes_per_pixel() const { return channel_count(layout) * (bit_depth / 8); }
  std::size_t row_bytes() const { return std::size_t{width} * bytes_per_pixel(); }
};

}  // namespace kavri::media
