// Hostile image files: the first byte picks the decoder (PNG, JPEG, GIF, WebP, ICO with its DIB
// reader), the rest is the file. What decodes is also reduced and re-encoded, so the downscaler
// and the encoder see every layout and odd size the decoders produce.
#include <cstddef>
#include <cstdint>

#include "media/box_downscale.h"
#include "media/decoders.h"
#include "media/png_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri::media;
  if (size < 1) return 0;
  constexpr ImageKind kKinds[] = {ImageKind::kPng, ImageKind::kJpeg, ImageKind::kGif,
                                  ImageKind::kWebp, ImageKind::kIco};
  const ImageKind kind = kKinds[data[0] % 5];
  // Smaller limits than the command's keep each run short; the unit tests cover the real ones.
  const DecodeLimits limits{64ull << 20, 1'000'000};
  auto image = decode_image(Bytes(data + 1, size - 1), kind, limits);
  if (!image.ok()) return 0;
  const ImageSize target{(image->width + 1) / 2, (image->height + 2) / 3};
  const DecodedImage reduced = box_downscale(*image, target);
  (void)encode_png(reduced);
  return 0;
}
