// The blocking part of the image command: decode, bound, scale down, re-encode.
#pragma once

#include <string>

#include "base/result.h"
#include "media/decoders.h"
#include "media/image_kind.h"

namespace kavri::media {

// Decodes the body with the decoder of its kind, refuses an image with no pixels or more than
// 20,000,000, fits it within 2560 x 2560 with the box filter and answers it as PNG of at most
// 16 MiB. Every failure is the user text of its step.
Result<std::string> decode_image_job(Bytes body, ImageKind kind);

}  // namespace kavri::media
