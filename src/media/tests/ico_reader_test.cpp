/*
 * Tests decode_ico on icon files built in memory, each from a directory and one or more images in
 * DIB or PNG form. The first tests compare the decoded pixels with known colours at five bit
 * depths and settle when transparency comes from the mask and when from the image's own alpha. The
 * later ones cover the choice among several entries and a table of damaged files, each made by
 * changing or cutting one valid icon.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/decoders.h"
#include "media/media_limits.h"
#include "media/tests/test_images.h"

namespace kavri::media {
namespace {

using test_images::as_bytes;
using test_images::DibFixture;
using test_images::make_dib;
using test_images::make_ico;
using test_images::sample_at;

constexpr std::uint32_t kSide = 5;  // odd, so rows need padding at every depth

// A palette of 2^bits BGRX entries whose colour i is (i*16+1, i*8+2, i*4+3) modulo 256.
std::vector<std::uint8_t> bgrx_palette(int bits) {
  // Entries are stored blue, green, red, 0, so entry 1 is 7, 10, 17, 0 and stands for the colour
  // (17, 10, 7). At 8 bits the products pass 255 and wrap; the expected colours in the test wrap
  // the same way.
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < (1 << bits); ++i) {
    palette.insert(palette.end(),
                   {static_cast<std::uint8_t>(i * 4 + 3), static_cast<std::uint8_t>(i * 8 + 2),
                    static_cast<std::uint8_t>(i * 16 + 1), 0});
  }
  return palette;
}

std::vector<bool> checker_mask() {
  std::vector<bool> transparent;
  // Three does not divide the side of 5, so neighbouring rows get different patterns. DIB rows are
  // stored from the bottom up, and a mask read in the wrong row order would show.
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) transparent.push_back(i % 3 == 0);
  return transparent;
}

TEST(IcoReader, ReadsPaletteAndDirectDibsWithTheirAndMask) {
  for (const int bits : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    DibFixture fixture;
    fixture.width = kSide;
    fixture.height = kSide;
    fixture.bits = bits;
    fixture.transparent = checker_mask();
    std::vector<std::array<std::uint8_t, 3>> expected;  // RGB per pixel
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
      if (bits <= 8) {
        // Seven shares no factor with 16, so the 25 pixels use all 16 entries at 4 bits.
        const std::uint8_t index = static_cast<std::uint8_t>((i * 7) % (1u << bits));
        fixture.indices_or_bgra.push_back(index);
        expected.push_back({static_cast<std::uint8_t>(index * 16 + 1),
                            static_cast<std::uint8_t>(index * 8 + 2),
                            static_cast<std::uint8_t>(index * 4 + 3)});
      } else {
        // For i up to 24 the three values stay within a byte (216, 120 and no less than 176), and
        // each channel runs differently, so swapped channels are noticed.
        const std::uint8_t r = static_cast<std::uint8_t>(i * 9),
                           g = static_cast<std::uint8_t>(i * 5),
                           b = static_cast<std::uint8_t>(200 - i);
        fixture.indices_or_bgra.insert(fixture.indices_or_bgra.end(), {b, g, r});
        if (bits == 32) fixture.indices_or_bgra.push_back(0);  // no alpha: the mask decides
        expected.push_back({r, g, b});
      }
    }
    if (bits <= 8) fixture.palette = bgrx_palette(bits);
    const auto decoded = decode_ico(as_bytes(make_ico({{make_dib(fixture), kSide, kSide, bits}})));
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    ASSERT_EQ(decoded->width, kSide);
    ASSERT_EQ(decoded->height, kSide);
    ASSERT_EQ(decoded->layout, PixelLayout::kRgba);
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
      const std::uint32_t x = i % kSide, y = i / kSide;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(sample_at(*decoded, x, y, c), expected[i][c]) << i;
      // A set mask bit means transparent, so the flag turns into alpha 0 and a clear one into 255.
      ASSERT_EQ(sample_at(*decoded, x, y, 3), fixture.transparent[i] ? 0 : 255) << i;
    }
  }
}

TEST(IcoReader, UsesOwnAlphaOfThirtyTwoBitImagesAndNeedsNoMaskForThem) {
  DibFixture fixture;
  fixture.width = kSide;
  fixture.height = kSide;
  fixture.bits = 32;
  fixture.transparent = checker_mask();  // ignored: the image has alpha of its own
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    // Alpha runs from 0 to 240 in steps of 10. Pixel 3 has alpha 30 but is marked transparent in
    // the mask, so using the mask would give a different result. The stored order is blue, green,
    // red, so red is 3.
    fixture.indices_or_bgra.insert(fixture.indices_or_bgra.end(),
                                   {1, 2, 3, static_cast<std::uint8_t>(i * 10)});
  }
  for (const bool with_mask : {true, false}) {
    SCOPED_TRACE(with_mask);
    fixture.with_mask = with_mask;
    const auto decoded = decode_ico(as_bytes(make_ico({{make_dib(fixture), kSide, kSide, 32}})));
    ASSERT_TRUE(decoded.ok());
    for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
      ASSERT_EQ(sample_at(*decoded, i % kSide, i / kSide, 3), i * 10);
      ASSERT_EQ(sample_at(*decoded, i % kSide, i / kSide, 0), 3);
    }
  }
  // Below 32 bits the mask is part of the image.
  DibFixture paletted;
  paletted.width = kSide;
  paletted.height = kSide;
  paletted.bits = 8;
  paletted.palette = bgrx_palette(8);
  paletted.indices_or_bgra.assign(kSide * kSide, 1);
  paletted.with_mask = false;
  EXPECT_FALSE(decode_ico(as_bytes(make_ico({{make_dib(paletted), kSide, kSide, 8}}))).ok());
}

TEST(IcoReader, PicksTheLargestEntryAndReadsPngEntries) {
  DibFixture small;
  small.width = 2;
  small.height = 2;
  small.bits = 24;
  small.indices_or_bgra.assign(12, 7);
  const DecodedImage large = test_images::pattern_image(48, 48, PixelLayout::kRgba, 8);
  // The largest entry stands in the middle, so a reader that takes the first or the last one
  // fails.
  const std::string ico = make_ico({{make_dib(small), 2, 2, 24},
                                    {test_images::make_png(large), 48, 48, 32},
                                    {make_dib(small), 16, 16, 24}});
  const auto decoded = decode_ico(as_bytes(ico));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->width, 48u);
  EXPECT_TRUE(decoded->pixels == large.pixels);
}

TEST(IcoReader, RefusesDamagedDirectoriesAndEntries) {
  DibFixture fixture;
  fixture.width = 4;
  fixture.height = 4;
  fixture.bits = 24;
  fixture.indices_or_bgra.assign(48, 9);
  const std::string valid = make_ico({{make_dib(fixture), 4, 4, 24}});
  ASSERT_TRUE(decode_ico(as_bytes(valid)).ok());

  const auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::string changed = valid;
    // The copy keeps its length; only the bytes from the given offset on are overwritten.
    for (const std::uint8_t byte : bytes) changed[at++] = static_cast<char>(byte);
    return changed;
  };
  // The file header takes 6 bytes and the single directory entry 16, so the DIB starts at byte 22.
  // Inside the entry, the size is at offset 8 and the data offset at 12.
  const std::size_t dib = 6 + 16;
  // Numbers are stored low byte first. The height field of an icon DIB counts colour and mask rows
  // together, so this 4 x 4 image holds 8 there: 0xFFFFFFF8 is -8, and 0x40 claims 32 image rows
  // where only 4 exist. The palette count 0x0101 is 257, one more than allowed.
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"an empty file", ""},
      {"a cut directory", valid.substr(0, 12)},
      {"a wrong type", with(2, {3, 0})},
      {"no entries", with(4, {0, 0})},
      {"an entry past the end of the file", with(6 + 12, {0xF0, 0xFF, 0, 0})},
      {"an entry size past the end", with(6 + 8, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"a header size past the entry", with(dib, {0xFF, 0xFF, 0, 0})},
      {"a zero width", with(dib + 4, {0, 0, 0, 0})},
      {"a negative (top-down) height", with(dib + 8, {0xF8, 0xFF, 0xFF, 0xFF})},
      {"a height beyond the rows present", with(dib + 8, {0x40, 0, 0, 0})},
      {"a huge width", with(dib + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"16 bits", with(dib + 14, {16, 0})},
      {"compressed rows", with(dib + 16, {1, 0, 0, 0})},
      {"a palette larger than 256 entries", with(dib + 32, {0x01, 0x01, 0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decode_ico(as_bytes(c.data));
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error().message, kCorrupt);
  }
}

}  // namespace
}  // namespace kavri::media
