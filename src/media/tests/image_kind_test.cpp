/*
 * Checks the mapping from a Content-Type value to an image kind with one table of accepted
 * spellings and one of refused ones.
 */
#include "media/image_kind.h"

#include <gtest/gtest.h>

#include "media/media_limits.h"

namespace kavri::media {
namespace {

TEST(ImageKind, MapsTheTypeBeforeItsParameters) {
  // The third row is cut at ";" to " \timage/jpeg " and then trimmed on both sides.
  const struct {
    const char* content_type;
    ImageKind kind;
  } accepted[] = {
      {"image/png", ImageKind::kPng},
      {"IMAGE/PNG; charset=binary", ImageKind::kPng},
      {" \timage/jpeg ;q=1", ImageKind::kJpeg},
      {"image/gif", ImageKind::kGif},
      {"image/WebP", ImageKind::kWebp},
      {"image/x-icon", ImageKind::kIco},
      {"image/vnd.microsoft.icon", ImageKind::kIco},
      {"image/ico", ImageKind::kIco},
  };
  for (const auto& c : accepted) {
    const auto kind = image_kind_from_content_type(c.content_type);
    ASSERT_TRUE(kind.ok()) << c.content_type;
    EXPECT_EQ(*kind, c.kind) << c.content_type;
  }
  // Near misses: "image/png2" must not match as a prefix, and the blank inside "image /png" is not
  // trimmed away.
  for (const char* refused : {"", "image/jpg", "image/svg+xml", "image/avif", "text/html",
                              "image/png2", "image /png", "image/bmp"}) {
    const auto kind = image_kind_from_content_type(refused);
    ASSERT_FALSE(kind.ok()) << refused;
    EXPECT_EQ(kind.error().message, kUnsupportedType);
  }
}

}  // namespace
}  // namespace kavri::media
