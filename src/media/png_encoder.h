// PNG output through libpng and zlib: the fastest deflate level, since the PNG lives only in
// memory for one run, with libpng's adaptive choice of filter for every row, which recovers
// most of what the fast level gives away.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "media/decoded_image.h"
#include "media/media_limits.h"

namespace kavri::media {

// Encodes the image in its own layout and depth. Stops as soon as the output would pass
// max_bytes and answers the output-too-large text; any other failure answers the processing
// text.
Result<std::string> encode_png(const DecodedImage& image, std::size_t max_bytes = kMaxPngBytes);

}  // namespace kavri::media
