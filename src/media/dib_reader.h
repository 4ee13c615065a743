// The device-independent bitmaps that icons hold: a BITMAPINFOHEADER, a palette for 1, 4 and 8
// bits, the colour rows bottom-up (1, 4, 8, 24 or 32 bits, uncompressed) and then the 1-bit AND
// mask, whose set bits are transparent. The header's height counts both bitmaps.
#pragma once

#include "base/result.h"
#include "media/decoded_image.h"
#include "media/decoders.h"

namespace kavri::media {

// Reads one icon DIB as RGBA. 32-bit images carry their own alpha; when every alpha byte is
// zero the image predates alpha and the AND mask (optional for 32 bits) decides instead.
Result<DecodedImage> decode_icon_dib(Bytes entry, const DecodeLimits& limits = {});

}  // namespace kavri::media
