// One decoder per image kind. Each reads only the bytes it is given, checks the header's
// dimensions and the memory the decode needs (decode_budget.h) before it allocates the raster,
// and answers the damaged-image text for anything it cannot decode completely.
//
// Libraries: libpng, libjpeg-turbo, giflib and libwebp (with its demuxer) do the decoding. The
// ICO reader and the DIB reader inside it are our own: no packaged library reads icons, and this
// way every offset and size in the file is checked against the bytes actually present.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "media/decode_budget.h"
#include "media/decoded_image.h"
#include "media/image_kind.h"

namespace kavri::media {

using Bytes = std::span<const std::uint8_t>;

// PNG of any colour type and depth; palettes and transparency chunks become RGB(A), grey below
// 8 bits becomes 8 bits, and 16-bit images stay 16-bit.
Result<DecodedImage> decode_png(Bytes body, const DecodeLimits& limits = {});
// Baseline and progressive JPEG as grey or RGB; CMYK and YCCK are converted to RGB.
Result<DecodedImage> decode_jpeg(Bytes body, const DecodeLimits& limits = {});
// The first frame of a GIF, read record by record, on its logical screen as RGB or RGBA.
Result<DecodedImage> decode_gif(Bytes body, const DecodeLimits& limits = {});
// A still WebP, or the first frame of an animated one on its canvas; RGB or RGBA.
Result<DecodedImage> decode_webp(Bytes body, const DecodeLimits& limits = {});
// The largest image of an ICO: a PNG entry as the PNG decoder reads it, a DIB entry as RGBA.
Result<DecodedImage> decode_ico(Bytes body, const DecodeLimits& limits = {});

// The decoder of the given kind; the body is never sniffed.
Result<DecodedImage> decode_image(Bytes body, ImageKind kind, const DecodeLimits& limits = {});

}  // namespace kavri::media
