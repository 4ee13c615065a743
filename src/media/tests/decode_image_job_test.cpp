/*
 * Runs decode_image_job on image files built in memory and checks the PNG it returns, or the
 * message it fails with. run_job decodes that PNG again, so the tests can see size, layout and
 * depth after the whole path of decoding, reducing and encoding.
 */
#include "media/decode_image_job.h"

#include <gtest/gtest.h>
#include <png.h>

#include "media/media_limits.h"
#include "media/tests/test_images.h"

namespace kavri::media {
namespace {

using test_images::as_bytes;

DecodedImage grey(std::uint32_t width, std::uint32_t height) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = PixelLayout::kGrey;
  image.pixels.resize(std::size_t{width} * height);
  std::uint8_t* out = image.pixels.data();
  for (std::size_t i = 0, size = image.pixels.size(); i < size; ++i) {
    out[i] = static_cast<std::uint8_t>(i * 31 / 7);
  }
  return image;
}

Result<DecodedImage> run_job(const std::string& body, ImageKind kind) {
  // A failure of the job leaves here with its own message, before anything is decoded again.
  KAVRI_TRY_ASSIGN(const std::string png, decode_image_job(as_bytes(body), kind));
  return decode_png(as_bytes(png));
}

TEST(DecodeImageJob, FitsLargeImagesWithin2560AndRefusesTooManyPixels) {
  // 5000 x 4000 is 20,000,000 pixels and passes, while one more row, 20,005,000 pixels, is
  // refused. The count decides, not the longer side: 10000 x 1 passes.
  const struct {
    std::uint32_t width, height;
    std::uint32_t expected_width, expected_height;  // 0: refused as too large
  } cases[] = {
      {2560, 2560, 2560, 2560}, {2560, 2561, 2559, 2560}, {3000, 2000, 2560, 1707},
      {5000, 4000, 2560, 2048}, {5000, 4001, 0, 0},       {10000, 1, 2560, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const auto result = run_job(test_images::make_png(grey(c.width, c.height)), ImageKind::kPng);
    if (c.expected_width == 0) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, kTooLarge);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->width, c.expected_width);
    EXPECT_EQ(result->height, c.expected_height);
    EXPECT_EQ(result->layout, PixelLayout::kGrey);
  }
}

TEST(DecodeImageJob, KeepsSixteenBitsAndAlphaThroughTheReduction) {
  // 2600 is wider than 2560, so the image really is reduced; the height 3 * 2560 / 2600 = 2.95
  // rounds back to 3.
  const DecodedImage source = test_images::pattern_image(2600, 3, PixelLayout::kGreyAlpha, 16);
  const auto result = run_job(test_images::make_png(source), ImageKind::kPng);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->width, 2560u);
  EXPECT_EQ(result->height, 3u);
  EXPECT_EQ(result->layout, PixelLayout::kGreyAlpha);
  EXPECT_EQ(result->bit_depth, 16);
}

TEST(DecodeImageJob, RefusesNoiseWhosePngWouldPassSixteenMebibytes) {
  // RGB is the closer case: 19.7 MB of samples against the 16 MiB limit.
  const DecodedImage noise = test_images::noise_image(2560, 2560, PixelLayout::kRgb, 11);
  // The sides already fit 2560, so no averaging smooths the noise before it is encoded.
  const auto result = decode_image_job(as_bytes(test_images::make_png(noise, 0)), ImageKind::kPng);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, kOutputTooLarge);
}

TEST(DecodeImageJob, DecodesByTheDeclaredKindOnly) {
  const std::string png = test_images::make_png(grey(4, 4));
  // The same bytes must decode as PNG first, so the refusal below can only come from the declared
  // kind.
  ASSERT_TRUE(decode_image_job(as_bytes(png), ImageKind::kPng).ok());
  const auto as_jpeg = decode_image_job(as_bytes(png), ImageKind::kJpeg);
  ASSERT_FALSE(as_jpeg.ok());
  EXPECT_EQ(as_jpeg.error().message, kCorrupt);
}

}  // namespace
}  // namespace kavri::media
