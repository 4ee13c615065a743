#include "media/image_kind.h"

#include <gtest/gtest.h>

#include "media/media_limits.h"
#include "media/text_helpers.h"

namespace kavri::media {
namespace {

TEST(ImageKind, MapsTheTypeBeforeItsParameters) {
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
  for (const char* refused : {"", "image/jpg", "image/svg+xml", "image/avif", "text/html",
                              "image/png2", "image /png", "image/bmp"}) {
    const auto kind = image_kind_from_content_type(refused);
    ASSERT_FALSE(kind.ok()) << refused;
    EXPECT_EQ(kind.error().message, kUnsupportedType);
  }
}

TEST(TextHelpers, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\n\u00a0\u3000https://a.example/\u2029\u205f "),
            "https://a.example/");
  EXPECT_EQ(trim_white_space("\u200bx\u200b"), "\u200bx\u200b");  // zero-width space is not white
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("\xff x \xc2"), "\xff x \xc2");  // broken bytes stay
}

}  // namespace
}  // namespace kavri::media
