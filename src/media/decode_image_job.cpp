/*
 * Runs the steps in sequence, each failure ending the job. The pixel count is computed in 64 bits
 * because two 32-bit sides can overflow.
 */
#include "media/decode_image_job.h"

#include "media/box_downscale.h"
#include "media/media_limits.h"
#include "media/png_encoder.h"

namespace kavri::media {

Result<std::string> decode_image_job(Bytes body, ImageKind kind) {
  KAVRI_TRY_ASSIGN(DecodedImage image, decode_image(body, kind));
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels == 0 || pixels > kMaxPixels) return make_error(std::string(kTooLarge));
  const ImageSize target = fit_within({image.width, image.height}, kMaxSide);
  // An image that already fits keeps its size and skips the resampling.
  if (target != ImageSize{image.width, image.height}) image = box_downscale(image, target);
  return encode_png(image, kMaxPngBytes);
}

}  // namespace kavri::media
