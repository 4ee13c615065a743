#include "media/png_encoder.h"

#include <gtest/gtest.h>

#include "media/decoders.h"
#include "media/tests/test_images.h"

namespace kavri::media {
namespace {

using test_images::as_bytes;

TEST(PngEncoder, RoundTripsEveryLayoutAndDepth) {
  for (const PixelLayout layout :
       {PixelLayout::kGrey, PixelLayout::kGreyAlpha, PixelLayout::kRgb, PixelLayout::kRgba}) {
    for (const int depth : {8, 16}) {
      SCOPED_TRACE(::testing::Message() << channel_count(layout) << " " << depth);
      const DecodedImage image = test_images::pattern_image(37, 23, layout, depth);
      const auto png = encode_png(image);
      ASSERT_TRUE(png.ok());
      const auto decoded = decode_png(as_bytes(*png));
      ASSERT_TRUE(decoded.ok());
      EXPECT_EQ(decoded->layout, layout);
      EXPECT_EQ(decoded->bit_depth, depth);
      EXPECT_TRUE(decoded->pixels == image.pixels);
    }
  }
}

TEST(PngEncoder, StopsAtTheOutputLimit) {
  const DecodedImage noise = test_images::noise_image(64, 64, PixelLayout::kRgba, 7);
  const auto whole = encode_png(noise);
  ASSERT_TRUE(whole.ok());
  // Noise does not compress: the PNG is a little larger than its 16 KiB of pixels.
  EXPECT_GT(whole->size(), 64u * 64 * 4);
  EXPECT_TRUE(encode_png(noise, whole->size()).ok());
  const auto refused = encode_png(noise, whole->size() - 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, kOutputTooLarge);
}

}  // namespace
}  // namespace kavri::media
