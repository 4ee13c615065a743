/*
 * Maps a Content-Type value to an image kind through one normalised string and exact comparisons.
 */
#include "media/image_kind.h"

#include <string>

#include "base/ascii.h"
#include "base/unicode_text.h"
#include "media/media_limits.h"

namespace kavri::media {

Result<ImageKind> image_kind_from_content_type(std::string_view content_type) {
  // Without a ";" find gives npos and substr keeps the whole value; " Image/PNG ; q=1" becomes
  // "image/png".
  const std::string type =
      ascii_lower(trim_unicode_white_space(content_type.substr(0, content_type.find(';'))));
  if (type == "image/png") return ImageKind::kPng;
  if (type == "image/jpeg") return ImageKind::kJpeg;
  if (type == "image/gif") return ImageKind::kGif;
  if (type == "image/webp") return ImageKind::kWebp;
  if (type == "image/x-icon" || type == "image/vnd.microsoft.icon" || type == "image/ico") {
    return ImageKind::kIco;
  }
  return make_error(std::string(kUnsupportedType));
}

}  // namespace kavri::media
