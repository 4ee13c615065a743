/*
 * Tests the rule that picks a target size and the area average that fills it. Sizes from
 * fit_within are compared with a table for a limit of 2560. The output of box_downscale is
 * compared sample by sample with expected_mean, a slow direct calculation that visits the whole
 * source for each target sample, so the sources in that test are tiny. A wide uniform image then
 * checks exactness, which the tolerance of that comparison would hide.
 */
#include "media/box_downscale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media/tests/test_images.h"

namespace kavri::media {
namespace {

using test_images::pattern_image;
using test_images::sample_at;

TEST(FitWithin, KeepsTheAspectRatioAndRoundsEachSide) {
  // 3000 x 2000 gives a height of 2000 * 2560 / 3000 = 1706.67, so 1707. For 10000 x 1 the height
  // would round to 0 and must stay at 1, and 100 x 50 must not be enlarged.
  const struct {
    ImageSize source, expected;
  } cases[] = {
      {{2560, 2560}, {2560, 2560}}, {{2560, 2561}, {2559, 2560}}, {{3000, 2000}, {2560, 1707}},
      {{5000, 4000}, {2560, 2048}}, {{10000, 1}, {2560, 1}},      {{1, 10000}, {1, 2560}},
      {{100, 50}, {100, 50}},       {{2561, 1}, {2560, 1}},       {{20000, 1000}, {2560, 128}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_within(c.source, 2560), c.expected) << c.source.width << "x" << c.source.height;
  }
}

// The mean a target pixel should get, computed directly from coverage in doubles.
double expected_mean(const DecodedImage& source, ImageSize target, std::uint32_t tx,
                     std::uint32_t ty, int c) {
  const double sx = static_cast<double>(source.width) / target.width;
  const double sy = static_cast<double>(source.height) / target.height;
  double sum = 0, area = 0;
  for (std::uint32_t y = 0; y < source.height; ++y) {
    // The overlap of source row y with the target pixel's span; max turns a negative overlap into
    // 0. From width 7 to 3 a target pixel spans 2.33 source pixels, so the first one takes pixels
    // 0 and 1 whole and a third of pixel 2.
    const double cover_y =
        std::max(0.0, std::min(y + 1.0, (ty + 1) * sy) - std::max<double>(y, ty * sy));
    if (cover_y <= 0) continue;
    for (std::uint32_t x = 0; x < source.width; ++x) {
      const double cover_x =
          std::max(0.0, std::min(x + 1.0, (tx + 1) * sx) - std::max<double>(x, tx * sx));
      sum += cover_x * cover_y * sample_at(source, x, y, c);
      area += cover_x * cover_y;
    }
  }
  return sum / area;
}

TEST(BoxDownscale, AveragesTheCoveredAreaForEveryLayoutAndDepth) {
  const struct {
    // The factors are 2 on both sides, fractional on both, 2.5 by 1, and 4.5 by 1 on a single row.
    ImageSize source, target;
  } sizes[] = {{{8, 6}, {4, 3}}, {{7, 5}, {3, 2}}, {{10, 3}, {4, 3}}, {{9, 1}, {2, 1}}};
  for (const PixelLayout layout :
       {PixelLayout::kGrey, PixelLayout::kGreyAlpha, PixelLayout::kRgb, PixelLayout::kRgba}) {
    for (const int depth : {8, 16}) {
      for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << channel_count(layout) << "x" << depth << " "
                                          << size.source.width << "x" << size.source.height);
        const DecodedImage source =
            pattern_image(size.source.width, size.source.height, layout, depth);
        const DecodedImage reduced = box_downscale(source, size.target);
        ASSERT_EQ(reduced.width, size.target.width);
        ASSERT_EQ(reduced.height, size.target.height);
        ASSERT_EQ(reduced.layout, layout);
        ASSERT_EQ(reduced.bit_depth, depth);
        for (std::uint32_t y = 0; y < reduced.height; ++y) {
          for (std::uint32_t x = 0; x < reduced.width; ++x) {
            for (int c = 0; c < channel_count(layout); ++c) {
              const double mean = expected_mean(source, size.target, x, y, c);
              // Rounded to nearest; float sums may land on the other side of a half.
              ASSERT_NEAR(sample_at(reduced, x, y, c), mean, depth == 16 ? 1.0 : 0.51)
                  << x << "," << y << "," << c;
            }
          }
        }
      }
    }
  }
}

TEST(BoxDownscale, KeepsAUniformImageExactlyUniform) {
  DecodedImage source = pattern_image(2561, 7, PixelLayout::kRgb, 8);
  // RGB at 8 bits has three bytes a pixel and no row padding, so i % 3 is the channel. Different
  // values per channel make mixed-up channels show too.
  for (std::size_t i = 0; i < source.pixels.size(); ++i)
    source.pixels[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 77);
  const DecodedImage reduced = box_downscale(source, {2560, 7});
  for (std::size_t i = 0; i < reduced.pixels.size(); ++i) {
    ASSERT_EQ(reduced.pixels[i], i % 3 == 0 ? 255 : i % 3 == 1 ? 0 : 77) << i;
  }
}

}  // namespace
}  // namespace kavri::media
