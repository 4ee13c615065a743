/*
 * Decodes an icon bitmap in two passes over one RGBA raster. Header fields are read and validated
 * first, then the offsets of palette, colour rows and mask are computed in 64 bits and checked
 * against the entry's size. The pixel loops index the entry directly and rely on those checks. The
 * first pass writes colours and any stored alpha; the second overwrites alpha from the mask,
 * unless a 32-bit image has usable alpha.
 */
#include "media/dib_reader.h"

#include <array>
#include <string>

#include "media/byte_reader.h"
#include "media/decode_budget.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;

// Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, 12 bytes.
std::uint64_t row_stride(std::uint64_t width, std::uint64_t bits) {
  return (width * bits + 31) / 32 * 4;
}

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// An index beyond a short palette gives black instead of reading outside the vector.
Colour palette_colour(const std::vector<Colour>& palette, unsigned index) {
  return index < palette.size() ? palette[index] : Colour{};
}

}  // namespace

Result<DecodedImage> decode_icon_dib(Bytes entry, const DecodeLimits& limits) {
  ByteReader header(entry);
  const auto header_size = header.u32();
  const auto width = header.i32();
  const auto double_height = header.i32();
  const auto planes = header.u16();
  const auto bits = header.u16();
  const auto compression = header.u32();
  header.u32();  // image size: often zero, the strides decide
  header.u32();  // horizontal resolution
  header.u32();  // vertical resolution
  const auto colours_used = header.u32();
  // Testing the last field covers them all: it is 4 bytes, as wide as any earlier read, so it
  // fails whenever one of those did.
  if (!colours_used || *header_size < kInfoHeaderSize || *header_size > entry.size()) {
    return corrupt_image();
  }
  // A doubled height of 1 would halve to zero rows, and negative heights are refused too.
  if (*width <= 0 || *double_height <= 1 || *planes > 1 || *compression != kUncompressed) {
    return corrupt_image();
  }
  if (*bits != 1 && *bits != 4 && *bits != 8 && *bits != 24 && *bits != 32) return corrupt_image();
  const std::uint32_t w = static_cast<std::uint32_t>(*width);
  const std::uint32_t h = static_cast<std::uint32_t>(*double_height) / 2;
  // The output has 4 bytes per pixel whatever the stored depth, so the estimate does not use the
  // bit count.
  KAVRI_TRY(check_decode_size(limits, w, h, 4));

  // A palette sits between the header and the rows: biClrUsed entries, or all of them.
  std::uint64_t palette_entries = 0;
  if (*bits <= 8) {
    palette_entries = *colours_used != 0 ? *colours_used : (1u << *bits);
    if (palette_entries > 256) return corrupt_image();
  } else {
    palette_entries = *colours_used;  // an optional optimisation palette, skipped
  }
  const std::uint64_t palette_bytes = palette_entries * 4;
  const std::uint64_t colour_stride = row_stride(w, *bits);
  const std::uint64_t mask_stride = row_stride(w, 1);
  const std::uint64_t colour_offset = std::uint64_t{*header_size} + palette_bytes;
  // For 32 x 32 at 4 bits with a full palette: colours start at 40 + 64 = 104, take 16 * 32 = 512
  // bytes, and the mask starts at 616 and ends at 744.
  const std::uint64_t mask_offset = colour_offset + colour_stride * h;
  const bool has_mask = mask_offset + mask_stride * h <= entry.size();
  // Only 32-bit images may lack a complete mask, since they can carry alpha themselves.
  if (mask_offset > entry.size() || (!has_mask && *bits != 32)) return corrupt_image();

  std::vector<Colour> palette;
  if (*bits <= 8) {
    // A 1-bit image may declare up to 256 entries; two are kept, while colour_offset still skips
    // all those declared.
    palette.resize(std::min<std::uint64_t>(palette_entries, 1u << *bits));
    const std::uint8_t* p = entry.data() + *header_size;
    for (Colour& colour : palette) {
      colour = Colour{p[2], p[1], p[0]};
      p += 4;
    }
  }

  DecodedImage image;
  image.width = w;
  image.height = h;
  image.layout = PixelLayout::kRgba;
  image.bit_depth = 8;
  image.pixels.resize(image.row_bytes() * h);
  bool any_alpha = false;
  for (std::uint32_t row = 0; row < h; ++row) {
    // Rows are stored bottom-up, so output row 0 comes from stored row h - 1.
    const std::uint8_t* in = entry.data() + colour_offset + colour_stride * (h - 1 - row);
    std::uint8_t* out = image.pixels.data() + image.row_bytes() * row;
    for (std::uint32_t x = 0; x < w; ++x, out += 4) {
      Colour colour;
      std::uint8_t alpha = 255;
      switch (*bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 9 is bit 6 of byte 1.
          colour = palette_colour(palette, (in[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          colour = palette_colour(palette, (in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
          break;
        case 8:
          colour = palette_colour(palette, in[x]);
          break;
        case 24:
          colour = Colour{in[x * 3 + 2], in[x * 3 + 1], in[x * 3]};
          break;
        default:
          colour = Colour{in[x * 4 + 2], in[x * 4 + 1], in[x * 4]};
          alpha = in[x * 4 + 3];
          any_alpha = any_alpha || alpha != 0;
          break;
      }
      out[0] = colour.red;
      out[1] = colour.green;
      out[2] = colour.blue;
      out[3] = alpha;
    }
  }
  if (*bits == 32 && any_alpha) return image;
  for (std::uint32_t row = 0; row < h; ++row) {
    const std::uint8_t* mask = entry.data() + mask_offset + mask_stride * (h - 1 - row);
    std::uint8_t* out = image.pixels.data() + image.row_bytes() * row;
    for (std::uint32_t x = 0; x < w; ++x) {
      // Without a mask every pixel becomes opaque, which keeps a 32-bit image with all-zero alpha
      // visible.
      const bool transparent = has_mask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
      out[x * 4 + 3] = transparent ? 0 : 255;
    }
  }
  return image;
}

}  // namespace kavri::media
