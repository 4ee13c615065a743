// The checks every decoder makes on an image's header before it allocates the raster: the memory
// the decode needs must fit the decoder's allowance, and the pixel count must be within bounds.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "media/media_limits.h"

namespace kavri::media {

// What a decode may take: the memory of the decoder (raster and working buffers) and the pixels
// of the image. The image command uses the defaults; the fuzz target lowers them to stay fast.
struct DecodeLimits {
  std::uint64_t max_bytes = kMaxDecodeBytes;
  std::uint64_t max_pixels = kMaxPixels;
};

// Refuses a decode whose raster (width x height x bytes_per_pixel) plus extra_bytes of working
// memory would pass the memory limit, as a damaged image (the limit is part of decoding), then
// an image with no pixels or too many, as too large. All arithmetic is overflow-free.
Status check_decode_size(const DecodeLimits& limits, std::uint64_t width, std::uint64_t height,
                         std::uint64_t bytes_per_pixel, std::uint64_t extra_bytes = 0);

// The one answer of every decoder for a file it cannot read completely.
Error corrupt_image();

// Multiplies with saturation at UINT64_MAX, for memory estimates built from header fields.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

}  // namespace kavri::media
