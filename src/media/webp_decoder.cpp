/*
 * Decodes a WebP file into 8-bit RGB or RGBA rows. The header is probed first: a still image is
 * decoded straight into its final raster, while an animated one goes through the demuxer, which
 * yields only its first frame, placed on a canvas of the full size. Both paths check the size
 * limits before allocating pixels, and report data that libwebp cannot read as a corrupt image.
 */
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

// Decodes one VP8 or VP8L bitstream (with its alpha chunk) straight into the given raster.
bool decode_into(const std::uint8_t* data, std::size_t size, DecodedImage& image) {
  // libwebp writes rows this many bytes apart and returns null if they would not fit in out_size,
  // so the raster must already have its final size and layout.
  const int stride = static_cast<int>(image.row_bytes());
  std::uint8_t* out = image.pixels.data();
  const std::size_t out_size = image.pixels.size();
  return image.layout == PixelLayout::kRgba
             ? WebPDecodeRGBAInto(data, size, out, out_size, stride) != nullptr
             : WebPDecodeRGBInto(data, size, out, out_size, stride) != nullptr;
}

// Zeroed pixels matter for RGBA: whatever the decoder does not overwrite stays fully transparent.
DecodedImage blank(std::uint32_t width, std::uint32_t height, bool alpha) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = alpha ? PixelLayout::kRgba : PixelLayout::kRgb;
  image.bit_depth = 8;
  // row_bytes() takes no arguments and works from the image's own fields, so those are set first.
  image.pixels.assign(image.row_bytes() * height, 0);
  return image;
}

// The first frame lies on a transparent canvas; blending it over transparency leaves its own
// pixels, so it is copied in place.
Result<DecodedImage> decode_first_frame(Bytes body, const DecodeLimits& limits) {
  // This only points at the body, and the demuxer and frame fragments point into it too, so the
  // body must outlive them.
  const WebPData data{body.data(), body.size()};
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return corrupt_image();
  const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  WebPIterator frame{};
  // libwebp numbers frames from 1; asking for 0 would give the last one.
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return corrupt_image();
  // Declared after demux, so it is destroyed first on every return: the iterator is released while
  // its demuxer still exists.
  struct Release {
    WebPIterator* frame;
    ~Release() { WebPDemuxReleaseIterator(frame); }
  } release{&frame};
  // A truncated frame is refused, and so is one reaching outside the canvas, which the row copy
  // below relies on. The sums are 64-bit so they cannot wrap.
  if (!frame.complete || frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 ||
      frame.height <= 0 ||
      static_cast<std::uint64_t>(frame.x_offset) + static_cast<std::uint64_t>(frame.width) >
          width ||
      static_cast<std::uint64_t>(frame.y_offset) + static_cast<std::uint64_t>(frame.height) >
          height) {
    return corrupt_image();
  }
  const std::uint32_t frame_width = frame.width;
  const std::uint32_t frame_height = frame.height;
  // Equal sizes are enough, since the bounds check then leaves zero as the only possible offset.
  const bool covers = frame_width == width && frame_height == height;
  // A smaller frame needs alpha even if it is opaque itself, because the canvas around it stays
  // transparent.
  const bool alpha = !covers || frame.has_alpha;
  // The frame's own raster and the lossless decoder's working copy of it.
  const std::uint64_t frame_bytes = saturating_mul(saturating_mul(frame_width, frame_height), 8);
  KAVRI_TRY(check_decode_size(limits, width, height, alpha ? 4 : 3, frame_bytes));

  DecodedImage canvas = blank(width, height, alpha);
  if (covers) {
    if (!decode_into(frame.fragment.bytes, frame.fragment.size, canvas)) return corrupt_image();
    return canvas;
  }
  // Always RGBA, so its pixels are four bytes wide like the canvas's; libwebp fills in opaque
  // alpha where the frame has none.
  DecodedImage part = blank(frame_width, frame_height, true);
  if (!decode_into(frame.fragment.bytes, frame.fragment.size, part)) return corrupt_image();
  // For a 40x30 frame at (10, 20), row 0 lands on canvas row 20 from byte 40 and is 160 bytes
  // long.
  for (std::uint32_t y = 0; y < frame_height; ++y) {
    std::memcpy(canvas.pixels.data() + canvas.row_bytes() * (frame.y_offset + y) +
                    std::size_t{static_cast<std::uint32_t>(frame.x_offset)} * 4,
                part.pixels.data() + part.row_bytes() * y, part.row_bytes());
  }
  return canvas;
}

}  // namespace

Result<DecodedImage> decode_webp(Bytes body, const DecodeLimits& limits) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(body.data(), body.size(), &features) != VP8_STATUS_OK) return corrupt_image();
  // The simple decoding calls do not accept animations, hence the separate path.
  if (features.has_animation) return decode_first_frame(body, limits);
  if (features.width <= 0 || features.height <= 0) return corrupt_image();
  const std::uint32_t width = features.width;
  const std::uint32_t height = features.height;
  // The lossless decoder keeps a 32-bit working copy of the whole image.
  const std::uint64_t working = saturating_mul(saturating_mul(width, height), 4);
  KAVRI_TRY(check_decode_size(limits, width, height, features.has_alpha ? 4 : 3, working));
  DecodedImage image = blank(width, height, features.has_alpha);
  if (!decode_into(body.data(), body.size(), image)) return corrupt_image();
  return image;
}

}  // namespace kavri::media
