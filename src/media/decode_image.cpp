#include <string>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {

Result<DecodedImage> decode_image(Bytes body, ImageKind kind) {
  switch (kind) {
    case ImageKind::kPng:
      return decode_png(body);
    case ImageKind::kJpeg:
      return decode_jpeg(body);
    case ImageKind::kGif:
      return decode_gif(body);
    case ImageKind::kWebp:
      return decode_webp(body);
    case ImageKind::kIco:
      return decode_ico(body);
  }
  return corrupt_image();
}

}  // namespace kavri::media
