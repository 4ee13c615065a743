/*
 * Decodes a PNG held in memory into a raster, with libpng's allocations, input and errors routed
 * through callbacks that work on one PngReadState. decode_png checks the signature and creates the
 * structs, read_png makes the calls that may fail, and accept_size bounds the raster before it is
 * allocated. An error inside read_png's libpng calls jumps back to its setjmp, which answers
 * false, and decode_png then frees the structs.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

// Everything the decode touches after setjmp lives here, outside the frame that longjmp returns
// to, so no value is lost to the jump and no destructor is skipped.
struct PngReadState {
  Bytes body;
  DecodeLimits limits;
  // Never passes body.size(), which keeps the subtraction in read_bytes from wrapping.
  std::size_t position = 0;
  std::uint64_t library_bytes = 0;      // what libpng itself holds
  std::uint64_t library_allowance = 0;  // shrinks once the raster is known
  // Reported as it stands unless accept_size replaces it with the size check's message.
  std::string failure{kCorrupt};
  DecodedImage image;
  // These point into image.pixels, which must not be resized once they are set.
  std::vector<png_bytep> rows;
};

constexpr std::size_t kBlockHeader = 16;  // keeps the caller's block 16-byte aligned

// Answers null, as a failed malloc would, when the block would take libpng past library_allowance.
// A request for 100 bytes counts as 116 with the header.
png_voidp counted_malloc(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<PngReadState*>(png_get_mem_ptr(png));
  const std::uint64_t block = saturating_add(size, kBlockHeader);
  // The min makes the remainder zero, not a huge wrapped number, if libpng already holds more than
  // the allowance.
  if (block > state->library_allowance - std::min(state->library_allowance, state->library_bytes)) {
    return nullptr;
  }
  auto* raw = static_cast<std::uint8_t*>(std::malloc(block));
  if (raw == nullptr) return nullptr;
  // libpng hands back only the pointer, so the size to subtract is kept in front of the block.
  std::memcpy(raw, &block, sizeof block);
  state->library_bytes += block;
  return raw + kBlockHeader;
}

void counted_free(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* state = static_cast<PngReadState*>(png_get_mem_ptr(png));
  auto* raw = static_cast<std::uint8_t*>(pointer) - kBlockHeader;
  std::uint64_t block = 0;
  std::memcpy(&block, raw, sizeof block);
  state->library_bytes -= block;
  std::free(raw);
}

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  // png_error does not return: fail jumps away, so the copy below runs only when enough bytes are
  // left.
  if (length > state->body.size() - state->position) png_error(png, "truncated");
  std::memcpy(out, state->body.data() + state->position, length);
  state->position += length;
}

[[noreturn]] void fail(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

PixelLayout layout_of(int channels) {
  switch (channels) {
    case 1:
      return PixelLayout::kGrey;
    case 2:
      return PixelLayout::kGreyAlpha;
    case 3:
      return PixelLayout::kRgb;
    default:
      return PixelLayout::kRgba;
  }
}

// Checks the raster against the allowance (the row pointers and what libpng already holds count
// too) and leaves libpng what remains of it.
bool accept_size(PngReadState& state, std::uint64_t width, std::uint64_t height,
                 std::uint64_t pixel_bytes) {
  const std::uint64_t pointers = saturating_mul(height, sizeof(png_bytep));
  const Status size = check_decode_size(state.limits, width, height, pixel_bytes,
                                        saturating_add(state.library_bytes, pointers));
  if (!size) {
    state.failure = size.error().message;
    return false;
  }
  // Relies on the check above having passed, or the subtraction could wrap. With 536,870,912 bytes
  // allowed, a 4000 by 3000 image at 4 bytes per pixel takes 48,000,000 and its 8-byte row
  // pointers 24,000, leaving 488,846,912.
  state.library_allowance = state.limits.max_bytes -
                            saturating_mul(saturating_mul(width, height), pixel_bytes) - pointers;
  return true;
}

// Runs the libpng calls; answers false on any libpng error. Only trivially destructible locals.
bool read_png(png_structp png, png_infop info, PngReadState& state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &state, read_bytes);
  png_read_info(png, info);

  const png_byte color_type = png_get_color_type(png, info);
  const png_byte source_depth = png_get_bit_depth(png, info);
  // The conversions are requested before png_read_update_info, so the channels and depth read
  // after it describe the converted rows. A 4-bit palette image with tRNS comes out as 4 channels
  // of 8 bits.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && source_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (channels < 1 || channels > 4 || (depth != 8 && depth != 16)) return false;
  // Sixteen-bit samples are kept: RGBA at that depth takes 4 * 2 = 8 bytes per pixel.
  const std::uint64_t pixel_bytes = static_cast<std::uint64_t>(channels) * (depth / 8);
  if (!accept_size(state, width, height, pixel_bytes)) return false;

  state.image.width = width;
  state.image.height = height;
  state.image.layout = layout_of(channels);
  state.image.bit_depth = depth;
  state.image.pixels.resize(state.image.row_bytes() * height);
  state.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    state.rows[y] = state.image.pixels.data() + state.image.row_bytes() * y;
  }
  png_read_image(png, state.rows.data());
  return true;
}

}  // namespace

Result<DecodedImage> decode_png(Bytes body, const DecodeLimits& limits) {
  // The length test comes first because png_sig_cmp reads eight bytes here. position stays 0, so
  // libpng reads the signature again itself.
  if (body.size() < 8 || png_sig_cmp(body.data(), 0, 8) != 0) {
    return corrupt_image();
  }
  PngReadState state;
  state.body = body;
  state.limits = limits;
  // The whole allowance applies until accept_size knows the raster, so what libpng allocates for
  // the header chunks is bounded too.
  state.library_allowance = limits.max_bytes;
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning,
                                             &state, counted_malloc, counted_free);
  if (png == nullptr) return corrupt_image();
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  try {
    ok = info != nullptr && read_png(png, info, state);
  } catch (const std::bad_alloc&) {
    ok = false;  // the raster could not be had; libpng's own memory is still released below
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (!ok) return make_error(std::move(state.failure));
  return std::move(state.image);
}

}  // namespace kavri::media
