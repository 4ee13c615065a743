// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

// A progressive file may hold thousands of tiny scans, each a full pass over the coefficients;
// real encoders write about ten. Past this many the file is treated as damaged.
constexpr int kMaxScans = 1000;

struct JpegReadState {
  DecodeLimits limits;
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  std::string failure{kCorrupt};
  DecodedImage image;
};

JpegReadState& state_of(j_common_ptr info) {
  return *static_cast<JpegReadState*>(info->client_data);
}

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(state_of(info).jump, 1); }

// Warnings that mean the data is cut short or damaged end the decode; libjpeg would otherwise
// fill the rest with grey and report success. Harmless oddities (extra bytes between markers, an
// unknown JFIF revision) are let through, as browsers do.
void on_message(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      std::longjmp(state_of(info).jump, 1);
    default:
      return;
  }
}

void on_progress(j_common_ptr info) {
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    std::longjmp(state_of(info).jump, 1);
  }
}

// Coefficient buffers of a progressive or multi-scan file: two bytes per coefficient, one
// coefficient per pixel of every component, rounded up to whole blocks.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& info) {
  std::uint64_t total = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const std::uint64_t blocks_wide = saturating_add(component.width_in_blocks, 1);
    const std::uint64_t blocks_high = saturating_add(component.height_in_blocks, 1);
    total = saturating_add(total, saturating_mul(saturating_mul(blocks_wide, blocks_high), 128));
  }
  return total;
}

bool accept_size(JpegReadState& state, const jpeg_decompress_struct& info, int channels,
                 std::uint64_t working) {
  const Status size = check_decode_size(state.limits, info.output_width, info.output_height,
                                        static_cast<std::uint64_t>(channels), working);
  if (!size) state.failure = size.error().message;
  return size.ok();
}

// Adobe files store CMYK inverted, which is what nearly every CMYK JPEG on the web is.
void cmyk_to_rgb(const std::uint8_t* cmyk, std::uint8_t* rgb, std::uint32_t width, bool inverted) {
  for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
      rgb[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
    }
  }
}

bool read_jpeg(jpeg_decompress_struct& info, JpegReadState& state, Bytes body,
               std::uint8_t*& cmyk_row) {
  if (setjmp(state.jump)) return false;
  jpeg_create_decompress(&info);
  info.progress = &state.progress;
  jpeg_mem_src(&info, body.data(), static_cast<unsigned long>(body.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else if (info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
  } else {
    info.out_color_space = JCS_RGB;
  }
  jpeg_calc_output_dimensions(&info);
  const int channels = info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
  const std::uint64_t row_buffer = saturating_mul(info.output_width, 4);
  const std::uint64_t working = saturating_add(coefficient_bytes(info), row_buffer);
  if (!accept_size(state, info, channels, working)) return false;
  // Bounds libjpeg's large buffers by what the raster leaves of the allowance.
  info.mem->max_memory_to_use = static_cast<long>(
      state.limits.max_bytes - saturating_mul(saturating_mul(info.output_width, info.output_height),
                                              static_cast<std::uint64_t>(channels)));

  if (!jpeg_start_decompress(&info)) return false;
  if (info.output_components != (cmyk ? 4 : channels)) return false;
  state.image.width = info.output_width;
  state.image.height = info.output_height;
  state.image.layout = channels == 1 ? PixelLayout::kGrey : PixelLayout::kRgb;
  state.image.bit_depth = 8;
  state.image.pixels.resize(state.image.row_bytes() * info.output_height);
  if (cmyk) {
    cmyk_row = static_cast<std::uint8_t*>((*info.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, std::size_t{info.output_width} * 4));
  }
  while (info.output_scanline < info.output_height) {
    std::uint8_t* out = state.image.pixels.data() + state.image.row_bytes() * info.output_scanline;
    JSAMPROW row = cmyk ? cmyk_row : out;
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
    if (cmyk) cmyk_to_rgb(cmyk_row, out, info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

Result<DecodedImage> decode_jpeg(Bytes body, const DecodeLimits& limits) {
  JpegReadState state;
  state.limits = limits;
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&state.errors);
  info.client_data = &state;
  state.errors.error_exit = fail;
  state.errors.emit_message = on_message;
  state.progress.progress_monitor = on_progress;
  std::uint8_t* cmyk_row = nullptr;
  bool ok = false;
  try {
    ok = read_jpeg(info, state, body, cmyk_row);
  } catch (const std::bad_alloc&) {
    ok = false;  // the raster could not be had; libjpeg's own memory is still released below
  }
  jpeg_destroy_decompress(&info);
  if (!ok) return make_error(std::move(state.failure));
  return std::move(state.image);
}

}  // namespace kavri::media
