/*
 * Encodes a raster into a PNG string through libpng, under a byte cap. encode_png checks the
 * raster, points a row table at it and creates the structs; write_png sets the options and writes
 * the header, rows and end. write_bytes collects the output and refuses the piece that would pass
 * the cap. Its png_error jumps to write_png's setjmp, and encode_png picks the message from
 * too_large after freeing the structs.
 */
#include "media/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

namespace kavri::media {
namespace {

// Lives in encode_png's frame, outside the one the jump returns to, so its string and vector are
// still destroyed.
struct PngWriteState {
  std::string output;
  std::size_t max_bytes = 0;
  bool too_large = false;
  std::vector<png_const_bytep> rows;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  // The output never exceeds max_bytes, so this cannot wrap. With a cap of 100 and 90 bytes held,
  // 10 more pass and 11 do not.
  if (length > state->max_bytes - state->output.size()) {
    state->too_large = true;
    png_error(png, "too large");
  }
  // No exception may cross libpng's C frames: a failed append becomes a libpng error.
  bool appended = true;
  try {
    state->output.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  // Raised after the catch block has ended, since a jump out of the block would leave the
  // exception unfinished.
  if (!appended) png_error(png, "out of memory");
}

// Memory needs no flush, but with a null pointer libpng would fall back to its stdio flush.
void flush(png_structp) {}
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

int colour_type(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::kGrey:
      return PNG_COLOR_TYPE_GRAY;
    case PixelLayout::kGreyAlpha:
      return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PixelLayout::kRgb:
      return PNG_COLOR_TYPE_RGB;
    case PixelLayout::kRgba:
      return PNG_COLOR_TYPE_RGBA;
  }
  return PNG_COLOR_TYPE_RGBA;
}

bool write_png(png_structp png, png_infop info, const DecodedImage& image, PngWriteState& state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &state, write_bytes, flush);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  // Big buffers mean fewer write calls for photographs; icons need only a little.
  const std::size_t raw = image.row_bytes() * image.height;
  // An 8-bit RGBA icon of 32 by 32 has 4,096 raw bytes, so a quarter is raised to 8,192; at 1000
  // by 1000 the quarter, 1,000,000, is lowered to 262,144.
  png_set_compression_buffer_size(png, std::clamp<std::size_t>(raw / 4, 8 * 1024, 256 * 1024));
  png_set_IHDR(png, info, image.width, image.height, image.bit_depth, colour_type(image.layout),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Sixteen-bit samples are already big-endian, as PNG stores them.
  png_write_rows(png, const_cast<png_bytepp>(state.rows.data()), image.height);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

Result<std::string> encode_png(const DecodedImage& image, std::size_t max_bytes) {
  // A pixel buffer shorter than its dimensions claim would leave row pointers beyond its end.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < image.row_bytes() * image.height ||
      (image.bit_depth != 8 && image.bit_depth != 16)) {
    return make_error(std::string(kProcessingFailed));
  }
  PngWriteState state;
  state.max_bytes = max_bytes;
  state.rows.resize(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    state.rows[y] = image.pixels.data() + image.row_bytes() * y;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning);
  if (png == nullptr) return make_error(std::string(kProcessingFailed));
  png_infop info = png_create_info_struct(png);
  const bool ok = info != nullptr && write_png(png, info, image, state);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!ok) return make_error(std::string(state.too_large ? kOutputTooLarge : kProcessingFailed));
  return std::move(state.output);
}

}  // namespace kavri::media
