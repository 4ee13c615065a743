/*
 * Tests the decoders for PNG, JPEG, GIF, WebP and ICO against files that are encoded in memory
 * from known pixels. The first groups take one format each and compare the decoded pixels with the
 * source, exactly for lossless data and within a bound for lossy data. The last group takes one
 * valid file of each kind from valid_fixtures, then cuts it, hands it to the wrong decoder or
 * damages it, and expects a refusal. Each test builds its own input, so their order does not
 * matter.
 */
#include "media/decoders.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>

#include "media/media_limits.h"
#include "media/tests/test_images.h"

namespace kavri::media {
namespace {

using test_images::as_bytes;
using test_images::pattern_image;
using test_images::sample_at;

// Packs one sample per pixel into rows of the given depth (1, 2, 4, 8 or 16 bits).
std::vector<std::uint8_t> pack(const std::vector<std::uint16_t>& samples, std::uint32_t width,
                               std::uint32_t height, int depth) {
  // Rows start on a whole byte, so the bit count is rounded up: 11 pixels of 2 bits are 22 bits
  // and take 3 bytes. The buffer starts as zeros, which the OR below relies on.
  const std::size_t row_bytes = (std::size_t{width} * depth + 7) / 8;
  std::vector<std::uint8_t> rows(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint16_t value = samples[std::size_t{y} * width + x];
      std::uint8_t* row = rows.data() + row_bytes * y;
      if (depth == 16) {
        // PNG stores 16-bit samples with the high byte first.
        row[2 * x] = static_cast<std::uint8_t>(value >> 8);
        row[2 * x + 1] = static_cast<std::uint8_t>(value);
      } else if (depth == 8) {
        row[x] = static_cast<std::uint8_t>(value);
      } else {
        // The leftmost pixel goes into the highest bits. At depth 2, x = 1 gives a shift of 8 - 2
        // * 2 = 4, so the value 3 becomes 0x30. A value must fit its depth, or its upper bits
        // would spill into the pixel to the left.
        const int per_byte = 8 / depth;
        const int shift = 8 - depth * (1 + static_cast<int>(x % per_byte));
        row[x / per_byte] = static_cast<std::uint8_t>(row[x / per_byte] | (value << shift));
      }
    }
  }
  return rows;
}

void expect_same_pixels(const DecodedImage& actual, const DecodedImage& expected) {
  // A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  ASSERT_EQ(actual.layout, expected.layout);
  ASSERT_EQ(actual.bit_depth, expected.bit_depth);
  EXPECT_TRUE(actual.pixels == expected.pixels);
}

// ---- PNG

TEST(PngDecoder, KeepsEveryDirectLayoutAndDepth) {
  const struct {
    PixelLayout layout;
    int depth;
    bool interlaced;
  } cases[] = {
      {PixelLayout::kGrey, 8, false},      {PixelLayout::kGrey, 16, false},
      {PixelLayout::kGreyAlpha, 8, false}, {PixelLayout::kGreyAlpha, 16, false},
      {PixelLayout::kRgb, 8, false},       {PixelLayout::kRgb, 16, true},
      {PixelLayout::kRgba, 8, true},       {PixelLayout::kRgba, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "channels " << channel_count(c.layout) << " depth "
                                      << c.depth << " interlaced " << c.interlaced);
    const DecodedImage source = pattern_image(13, 9, c.layout, c.depth);
    std::string png = test_images::make_png(source);
    // The interlaced files need a PngFixture, which has a flag for it. The choice of colour type
    // below knows only RGB and RGBA, so an interlaced grey case in the table would need another
    // branch.
    if (c.interlaced) {
      test_images::PngFixture fixture;
      fixture.width = source.width;
      fixture.height = source.height;
      fixture.bit_depth = source.bit_depth;
      fixture.colour_type =
          c.layout == PixelLayout::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
      fixture.rows = source.pixels;
      fixture.interlaced = true;
      png = test_images::make_png(fixture);
    }
    const auto decoded = decode_png(as_bytes(png));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    expect_same_pixels(*decoded, source);
  }
}

TEST(PngDecoder, ExpandsLowDepthGreyToEightBits) {
  for (const int depth : {1, 2, 4}) {
    SCOPED_TRACE(depth);
    // With 11 pixels a row ends inside a byte at each of the three depths (11, 22 and 44 bits), so
    // a decoder that reads on without skipping the padding goes wrong from the second row.
    const std::uint32_t width = 11, height = 3;
    std::vector<std::uint16_t> values;
    // The samples run through each value the depth can hold, from 0 to 2^depth - 1, again and
    // again.
    for (std::uint32_t i = 0; i < width * height; ++i) values.push_back(i % (1u << depth));
    test_images::PngFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bit_depth = depth;
    fixture.colour_type = PNG_COLOR_TYPE_GRAY;
    fixture.rows = pack(values, width, height, depth);
    const auto decoded = decode_png(as_bytes(test_images::make_png(fixture)));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->layout, PixelLayout::kGrey);
    EXPECT_EQ(decoded->bit_depth, 8);
    // The factor is 255, 85 or 17 for 1, 2 or 4 bits. It maps the highest sample to full white,
    // for example 3 * 85 = 255; a plain shift would stop at 192.
    const unsigned scale = 255 / ((1u << depth) - 1);
    for (std::uint32_t i = 0; i < width * height; ++i) {
      ASSERT_EQ(decoded->pixels[i], values[i] * scale) << i;
    }
  }
}

TEST(PngDecoder, TurnsPalettesAndTransparencyChunksIntoColour) {
  // Four RGB entries. Index 3 needs two bits, which is why the depths below start at 2.
  const std::vector<std::uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  const std::vector<std::uint16_t> indices = {0, 1, 2, 3, 3, 2, 1, 0};
  for (const int depth : {2, 4, 8}) {
    for (const bool with_alpha : {false, true}) {
      SCOPED_TRACE(::testing::Message() << depth << " " << with_alpha);
      test_images::PngFixture fixture;
      fixture.width = 4;
      fixture.height = 2;
      fixture.bit_depth = depth;
      fixture.colour_type = PNG_COLOR_TYPE_PALETTE;
      fixture.rows = pack(indices, 4, 2, depth);
      fixture.palette = palette;
      if (with_alpha) fixture.trns = {0, 128};  // entries 2 and 3 stay opaque
      const auto decoded = decode_png(as_bytes(test_images::make_png(fixture)));
      ASSERT_TRUE(decoded.ok());
      // The transparency chunk alone decides whether the result has an alpha channel.
      ASSERT_EQ(decoded->layout, with_alpha ? PixelLayout::kRgba : PixelLayout::kRgb);
      const int channels = channel_count(decoded->layout);
      for (std::size_t i = 0; i < indices.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(decoded->pixels[i * channels + c], palette[indices[i] * 3 + c]);
        }
        if (with_alpha) {
          const int expected = indices[i] == 0 ? 0 : indices[i] == 1 ? 128 : 255;
          EXPECT_EQ(decoded->pixels[i * channels + 3], expected);
        }
      }
    }
  }
  // A tRNS grey value makes exactly that grey transparent.
  test_images::PngFixture grey;
  grey.width = 3;
  grey.height = 1;
  grey.colour_type = PNG_COLOR_TYPE_GRAY;
  grey.rows = {5, 7, 5};
  // For grey images the chunk holds one 16-bit value, high byte first, so {0, 7} names grey 7. The
  // middle pixel gets alpha 0 and the two fives get 255.
  grey.trns = {0, 7};
  const auto decoded = decode_png(as_bytes(test_images::make_png(grey)));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->layout, PixelLayout::kGreyAlpha);
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{5, 255, 7, 0, 5, 255}));
}

// ---- JPEG

int max_difference(const DecodedImage& actual, const DecodedImage& expected) {
  int worst = 0;
  // The loop compares bytes, so the result is in sample steps for 8-bit images only. The double
  // bound keeps the index inside both buffers.
  for (std::size_t i = 0; i < actual.pixels.size() && i < expected.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(actual.pixels[i] - expected.pixels[i]));
  }
  return worst;
}

DecodedImage smooth_image(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  image.pixels.resize(image.row_bytes() * height);
  const int channels = channel_count(layout);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // A triangle wave: no edges, so chroma subsampling and lossy coding stay close.
        const std::uint32_t t = (x * 3 + y * 2 + static_cast<std::uint32_t>(c) * 50) % 340;
        // The values stay between 40 and 210: t = 170 gives the peak of 210, and t = 339 is
        // already back at 41. As the fourth channel follows the same wave, the alpha of an RGBA
        // image is never 0 or 255.
        image.pixels[(std::size_t{y} * width + x) * channels + c] =
            static_cast<std::uint8_t>(40 + (t < 170 ? t : 340 - t));
      }
    }
  }
  return image;
}

TEST(JpegDecoder, ReadsGreyAndColourBaselineAndProgressive) {
  for (const bool progressive : {false, true}) {
    for (const PixelLayout layout : {PixelLayout::kGrey, PixelLayout::kRgb}) {
      SCOPED_TRACE(::testing::Message() << progressive << " " << channel_count(layout));
      const DecodedImage source = smooth_image(40, 24, layout);
      const std::string jpeg = test_images::make_jpeg(40, 24, channel_count(layout), source.pixels,
                                                      progressive, false, 100);
      const auto decoded = decode_jpeg(as_bytes(jpeg));
      ASSERT_TRUE(decoded.ok());
      EXPECT_EQ(decoded->layout, layout);
      EXPECT_EQ(decoded->bit_depth, 8);
      // JPEG is lossy, so the samples may differ by a few steps.
      EXPECT_LE(max_difference(*decoded, source), 8);
    }
  }
}

TEST(JpegDecoder, ConvertsAdobeCmykAndYcckToRgb) {
  // Adobe files hold inverted inks: a stored value v means ink 255 - v.
  const DecodedImage rgb = smooth_image(32, 16, PixelLayout::kRgb);
  std::vector<std::uint8_t> cmyk;
  for (std::size_t i = 0; i < rgb.pixels.size(); i += 3) {
    // Black takes the share that all three inks have in common. The first pixel (40, 90, 140)
    // gives k = 115 and inks 182, 91 and 0, stored as 73, 164, 255 and 140. Going back, 73 * 140 /
    // 255 = 40 restores the red.
    const int k = 255 - std::max({rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2]});
    for (int c = 0; c < 3; ++c) {
      // For a black pixel k is 255 and the divisor would be 0, so its colour inks are set to 0.
      const int ink = k == 255 ? 0 : (255 - rgb.pixels[i + c] - k) * 255 / (255 - k);
      cmyk.push_back(static_cast<std::uint8_t>(255 - ink));
    }
    cmyk.push_back(static_cast<std::uint8_t>(255 - k));
  }
  for (const bool ycck : {false, true}) {
    SCOPED_TRACE(ycck);
    const std::string jpeg = test_images::make_jpeg(32, 16, 4, cmyk, false, ycck, 100);
    const auto decoded = decode_jpeg(as_bytes(jpeg));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->layout, PixelLayout::kRgb);
    // The bound is wider than for plain JPEG because the integer division for the inks adds its
    // own rounding to the coding loss.
    EXPECT_LE(max_difference(*decoded, rgb), 12);
  }
}

// ---- GIF

const std::vector<std::uint8_t> kGifPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

std::vector<std::uint8_t> gif_indices(int width, int height, int seed) {
  std::vector<std::uint8_t> indices;
  // The seed shifts the cycle of four indices, so two frames of the same size with seeds 0 and 1
  // differ in each pixel.
  for (int i = 0; i < width * height; ++i)
    indices.push_back(static_cast<std::uint8_t>((i + seed) % 4));
  return indices;
}

TEST(GifDecoder, DecodesOnlyTheFirstFrame) {
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    // GIF interlacing stores rows in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, then the odd rows. With 11 rows no pass is empty, so a wrong pass order shows in the
    // pixels.
    const auto first = test_images::gif_frame(0, 0, 9, 11, gif_indices(9, 11, 0), interlaced);
    const auto second = test_images::gif_frame(0, 0, 9, 11, gif_indices(9, 11, 1));
    const std::string gif = test_images::make_gif(9, 11, kGifPalette, {first, second});
    const auto decoded = decode_gif(as_bytes(gif));
    ASSERT_TRUE(decoded.ok());
    ASSERT_EQ(decoded->layout, PixelLayout::kRgb);
    for (std::size_t i = 0; i < first.indices.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        // Had the second frame been drawn over the first, this would fail at the first pixel, as
        // its indices are all one step further.
        ASSERT_EQ(decoded->pixels[i * 3 + c], kGifPalette[first.indices[i] * 3 + c]) << i;
      }
    }
  }
}

TEST(GifDecoder, PlacesAFrameOnItsScreenWithTransparency) {
  // The frame covers part of the screen; index 2 is transparent; a local palette applies.
  const std::vector<std::uint8_t> local = {9, 9, 9, 1, 2, 3, 7, 7, 7, 4, 5, 6};
  // The frame is 3 x 2 with its corner at (2, 1). Index 0 lands on (2, 1), the transparent index 2
  // on (4, 1), and the second row starts at (2, 2) with index 3. The red values 9 and 4 checked
  // below exist only in the local palette; the global one would give 0.
  const auto frame = test_images::gif_frame(2, 1, 3, 2, {0, 1, 2, 3, 2, 1}, false, 2, local);
  const auto decoded = decode_gif(as_bytes(test_images::make_gif(6, 4, kGifPalette, {frame})));
  ASSERT_TRUE(decoded.ok());
  // Transparent or uncovered pixels force an alpha channel, although GIF itself has only palette
  // colours.
  ASSERT_EQ(decoded->layout, PixelLayout::kRgba);
  ASSERT_EQ(decoded->width, 6u);
  ASSERT_EQ(decoded->height, 4u);
  EXPECT_EQ(sample_at(*decoded, 0, 0, 3), 0);  // outside the frame
  EXPECT_EQ(sample_at(*decoded, 2, 1, 0), 9);
  EXPECT_EQ(sample_at(*decoded, 2, 1, 3), 255);
  EXPECT_EQ(sample_at(*decoded, 3, 1, 2), 3);
  EXPECT_EQ(sample_at(*decoded, 4, 1, 3), 0);  // transparent index
  EXPECT_EQ(sample_at(*decoded, 2, 2, 0), 4);
  // A first frame larger than its screen widens the canvas.
  const auto wide = test_images::gif_frame(1, 0, 5, 2, gif_indices(5, 2, 0));
  // The frame starts at column 1 and is 5 wide, so the canvas must grow from 3 to 1 + 5 = 6. The
  // height already fits and stays at 2.
  const auto widened = decode_gif(as_bytes(test_images::make_gif(3, 2, kGifPalette, {wide})));
  ASSERT_TRUE(widened.ok());
  EXPECT_EQ(widened->width, 6u);
  EXPECT_EQ(widened->height, 2u);
}

TEST(GifDecoder, RefusesAHugeScreenBeforeAllocating) {
  const auto frame = test_images::gif_frame(0, 0, 4, 4, gif_indices(4, 4, 0));
  // The 4 x 4 frame is valid, so only the claimed screen can be the reason for a refusal. At three
  // bytes a pixel that screen would need about 12.9 GB.
  const std::string gif = test_images::make_gif(65535, 65535, kGifPalette, {frame});
  const auto decoded = decode_gif(as_bytes(gif));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, kCorrupt);
}

// ---- WebP

TEST(WebpDecoder, ReadsLosslessAndLossyStills) {
  for (const PixelLayout layout : {PixelLayout::kRgb, PixelLayout::kRgba}) {
    SCOPED_TRACE(channel_count(layout));
    const DecodedImage source = smooth_image(21, 14, layout);
    const auto lossless = decode_webp(as_bytes(test_images::make_webp(source, true)));
    ASSERT_TRUE(lossless.ok());
    // Lossless data must come back bit for bit. No pixel of smooth_image has alpha 0, which
    // matters because WebP encoders may change the colour under fully transparent pixels.
    expect_same_pixels(*lossless, source);
    const auto lossy = decode_webp(as_bytes(test_images::make_webp(source, false)));
    ASSERT_TRUE(lossy.ok());
    EXPECT_EQ(lossy->layout, layout);
    EXPECT_LE(max_difference(*lossy, source), 40);
  }
}

TEST(WebpDecoder, TakesTheFirstFrameOfAnAnimation) {
  // The first frame has a transparent border, so the encoder may store it as a sub-rectangle.
  DecodedImage first = smooth_image(12, 10, PixelLayout::kRgba);
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      // Columns 3 to 9 and rows 2 to 7 stay opaque, a 7 x 6 rectangle inside the 12 x 10 canvas.
      const bool border = x < 3 || y < 2 || x > 9 || y > 7;
      first.pixels[(y * 12 + x) * 4 + 3] = border ? 0 : 255;
    }
  }
  DecodedImage second = smooth_image(12, 10, PixelLayout::kRgba);
  // Flipping bits in each byte makes the second frame differ everywhere. Its alpha is then set to
  // 255, so drawing it over the first would also fill the transparent border.
  for (std::size_t i = 0; i < second.pixels.size(); ++i) second.pixels[i] ^= 0x55;
  for (std::size_t i = 3; i < second.pixels.size(); i += 4) second.pixels[i] = 255;
  const auto decoded = decode_webp(as_bytes(test_images::make_animated_webp({first, second})));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  // The size must be that of the canvas, even if the stored frame is smaller.
  ASSERT_EQ(decoded->width, 12u);
  ASSERT_EQ(decoded->height, 10u);
  ASSERT_EQ(decoded->layout, PixelLayout::kRgba);
  for (std::size_t i = 0; i < first.pixels.size(); i += 4) {
    ASSERT_EQ(decoded->pixels[i + 3], first.pixels[i + 3]) << i;
    // Colour is compared only where the pixel is opaque. Under alpha 0 it cannot be seen, and an
    // encoder is free to replace it.
    if (first.pixels[i + 3] == 255) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(decoded->pixels[i + c], first.pixels[i + c]) << i;
    }
  }
}

// ---- damage, for every kind

struct Fixture {
  // Used in trace messages only; kind selects the decoder.
  const char* name;
  ImageKind kind;
  std::string data;
};

std::vector<Fixture> valid_fixtures() {
  // The order of the list below is fixed: the damage test takes the PNG as entry 0 and the JPEG as
  // entry 1.
  const DecodedImage rgb = smooth_image(64, 48, PixelLayout::kRgb);
  const DecodedImage rgba = smooth_image(16, 16, PixelLayout::kRgba);
  std::vector<std::uint8_t> bgra;
  for (std::size_t i = 0; i < rgba.pixels.size(); i += 4) {
    // A DIB stores blue first, so red and blue change places here, and each alpha byte is set to
    // 255.
    bgra.insert(bgra.end(), {rgba.pixels[i + 2], rgba.pixels[i + 1], rgba.pixels[i], 255});
  }
  test_images::DibFixture dib{16, 16, 32, {}, bgra, {}, true};
  return {
      {"png", ImageKind::kPng, test_images::make_png(rgb)},
      {"jpeg", ImageKind::kJpeg, test_images::make_jpeg(64, 48, 3, rgb.pixels)},
      {"gif", ImageKind::kGif,
       test_images::make_gif(64, 48, kGifPalette,
                             {test_images::gif_frame(0, 0, 64, 48, gif_indices(64, 48, 3))})},
      {"webp", ImageKind::kWebp, test_images::make_webp(rgb, false)},
      {"ico", ImageKind::kIco, test_images::make_ico({{test_images::make_dib(dib), 16, 16, 32}})},
  };
}

TEST(Decoders, RefuseTruncatedFilesOfEveryKind) {
  for (const Fixture& fixture : valid_fixtures()) {
    SCOPED_TRACE(fixture.name);
    // The whole file must decode first; otherwise the refusals below would prove nothing about the
    // cut.
    ASSERT_TRUE(decode_image(as_bytes(fixture.data), fixture.kind).ok());
    // Keeping 0.0 gives empty input. Keeping 0.9 leaves the headers and most of the data intact,
    // so the decoder has to notice the missing end instead of returning a partly filled image.
    for (const double keep : {0.0, 0.1, 0.5, 0.9}) {
      const std::string cut =
          fixture.data.substr(0, static_cast<std::size_t>(fixture.data.size() * keep));
      const auto decoded = decode_image(as_bytes(cut), fixture.kind);
      ASSERT_FALSE(decoded.ok()) << keep;
      EXPECT_EQ(decoded.error().message, kCorrupt);
    }
  }
}

TEST(Decoders, RefuseDataOfAnotherKindAndDamagedBytes) {
  const std::vector<Fixture> fixtures = valid_fixtures();
  for (const Fixture& fixture : fixtures) {
    for (const Fixture& other : fixtures) {
      // Five kinds leave 20 mismatched pairs, each of which must be refused.
      if (fixture.kind == other.kind) continue;
      SCOPED_TRACE(::testing::Message() << fixture.name << " as " << other.name);
      const auto decoded = decode_image(as_bytes(fixture.data), other.kind);
      ASSERT_FALSE(decoded.ok());
      EXPECT_EQ(decoded.error().message, kCorrupt);
    }
  }
  // A PNG whose image data was changed fails its checksum.
  std::string png = fixtures[0].data;
  // Four bytes of chunk type and six of data are skipped, so the flipped bit lies behind the
  // two-byte zlib header, inside the compressed data. The chunk's length and stored CRC stay as
  // they were.
  png[png.find("IDAT") + 10] ^= 0x20;
  EXPECT_FALSE(decode_png(as_bytes(png)).ok());
  // A JPEG whose entropy-coded data is garbage is refused rather than shown half grey.
  std::string jpeg = fixtures[1].data;
  // The headers in front stay valid, and so do the last two bytes, the end-of-image marker. Only
  // the coded data between them is spoiled, so the file does not simply look cut off.
  for (std::size_t i = jpeg.size() / 2; i < jpeg.size() - 2; ++i) jpeg[i] = static_cast<char>(0xFF);
  EXPECT_FALSE(decode_jpeg(as_bytes(jpeg)).ok());
}

TEST(Decoders, RefuseHeadersThatClaimMoreMemoryThanAllowed) {
  // A PNG header of 60000 x 60000 RGBA at 16 bits (28.8 GB) with almost no data: refused from
  // the header alone (an allocation of that size would abort the test).
  test_images::PngFixture small;
  small.width = 1;
  small.height = 1;
  small.colour_type = PNG_COLOR_TYPE_RGBA;
  small.bit_depth = 16;
  // One RGBA pixel of 16 bits a channel takes 4 * 2 = 8 bytes.
  small.rows.assign(8, 0);
  std::string png = test_images::make_png(small);
  // IHDR width and height sit right after the chunk type; the CRC is then wrong, so fix it.
  const std::size_t ihdr = png.find("IHDR");
  // Both fields are four bytes, high byte first: 60000 is 0xEA60, so they become 00 00 EA 60.
  for (const std::size_t at : {ihdr + 4, ihdr + 8}) {
    png[at] = 0;
    png[at + 1] = 0;
    png[at + 2] = static_cast<char>(60000 >> 8);
    png[at + 3] = static_cast<char>(60000 & 0xFF);
  }
  // The CRC covers the four type bytes and the 13 bytes of IHDR data, 17 in all, and is stored
  // right behind them. With the old CRC the file could be refused for its checksum, and the size
  // limit would go untested.
  const std::uint32_t crc =
      static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(png.data() + ihdr), 17));
  for (int i = 0; i < 4; ++i) png[ihdr + 17 + i] = static_cast<char>(crc >> (24 - 8 * i));
  const auto decoded = decode_png(as_bytes(png));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().message, kCorrupt);
}

}  // namespace
}  // namespace kavri::media
