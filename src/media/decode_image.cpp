/*
 * Dispatches on the kind alone and passes the same limits to whichever decoder it picks. The
 * switch has no default, so a value outside the listed kinds falls through to the damaged-image
 * error.
 */
#include <string>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {

Result<DecodedImage> decode_image(Bytes body, ImageKind kind, const DecodeLimits& limits) {
  switch (kind) {
    case ImageKind::kPng:
      return decode_png(body, limits);
    case ImageKind::kJpeg:
      return decode_jpeg(body, limits);
    case ImageKind::kGif:
      return decode_gif(body, limits);
    case ImageKind::kWebp:
      return decode_webp(body, limits);
    case ImageKind::kIco:
      return decode_ico(body, limits);
  }
  return corrupt_image();
}

}  // namespace kavri::media
