// Our own area-averaging reduction. A general resampler would blur with a wider kernel; the
// proxy wants exactly the mean of the source pixels each target pixel covers, partial pixels at
// the edges of that area weighted by how much of them it covers. Channel layout and bit depth
// are kept.
#pragma once

#include <cstdint>

#include "media/decoded_image.h"

namespace kavri::media {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size that fits max_side x max_side keeping the aspect ratio; unchanged when it fits. The
// factor is the smaller of max_side / width and max_side / height, each side is rounded to the
// nearest integer (halves away from zero) and kept at least 1.
ImageSize fit_within(ImageSize source, std::uint32_t max_side);

// Reduces the image to target (each side at most the source's, at least 1). Each target sample
// is the coverage-weighted mean of the source samples, rounded to the nearest value.
DecodedImage box_downscale(const DecodedImage& source, ImageSize target);

}  // namespace kavri::media
