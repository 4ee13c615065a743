// The image kinds the proxy accepts. The kind comes from the server's Content-Type alone and
// selects the decoder: the body is never sniffed.
#pragma once

#include <string_view>

#include "base/result.h"

namespace kavri::media {

enum class ImageKind { kPng, kJpeg, kGif, kWebp, kIco };

// Maps the type before any ";" parameter (trimmed, ASCII case ignored); anything else is refused
// with the unsupported-type text.
Result<ImageKind> image_kind_from_content_type(std::string_view content_type);

}  // namespace kavri::media
