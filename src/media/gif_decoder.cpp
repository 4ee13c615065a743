/*
 * Decodes the first frame from memory through giflib, which pulls its input by calling read_bytes.
 * The calls must follow the order of the file: records up to the first image, then the image
 * descriptor, then the lines one after another. The frame is painted onto a zero-filled canvas at
 * its own offset, and the canvas has an alpha channel only when some pixel could stay unpainted.
 * Any giflib error abandons the whole image, so a partial picture is never returned.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/decode_budget.h"
#include "media/decoders.h"
#include "media/media_limits.h"

namespace kavri::media {
namespace {

struct GifSource {
  Bytes body;
  std::size_t position = 0;
};

// Copies what is left, up to length, and advances the position. A short count at the end of the
// body is how giflib learns that the data ran out.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t available = source->body.size() - source->position;
  const std::size_t count = std::min<std::size_t>(available, length < 0 ? 0 : length);
  std::memcpy(out, source->body.data() + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Skips extension records up to the first image, keeping the transparent index of the graphic
// control block that belongs to it.
Result<int> read_up_to_first_image(GifFileType* gif) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return corrupt_image();
    if (record == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (record != EXTENSION_RECORD_TYPE) return corrupt_image();  // the file ends without an image
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return corrupt_image();
    // block[0] is the length of the sub-block and its data starts at block + 1. A later control
    // block replaces the index of an earlier one.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_ERROR) return corrupt_image();
      transparent = control.TransparentColor;
    }
    // The remaining sub-blocks must be read until giflib returns null, or the next record type
    // would be read from the middle of this extension.
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return corrupt_image();
    }
  }
}

// Rows of an interlaced frame arrive in four passes.
std::vector<std::uint32_t> row_order(std::uint32_t height, bool interlaced) {
  std::vector<std::uint32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (std::uint32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  // For height 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row appears
  // exactly once.
  constexpr std::uint32_t kStart[] = {0, 4, 2, 1};
  constexpr std::uint32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

}  // namespace

Result<DecodedImage> decode_gif(Bytes body, const DecodeLimits& limits) {
  // Declared before the handle so that it is destroyed after it; giflib keeps a pointer to it for
  // reading.
  GifSource source{body};
  int open_error = 0;
  GifHandle gif(DGifOpen(&source, read_bytes, &open_error));
  if (!gif) return corrupt_image();
  KAVRI_TRY_ASSIGN(const int transparent, read_up_to_first_image(gif.get()));
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return corrupt_image();

  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width < 0 || frame.Height < 0)
    return corrupt_image();
  // The frame's own colour map takes precedence over the global one.
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) return corrupt_image();

  // A first frame that reaches past the logical screen widens the canvas, as browsers do.
  const std::uint32_t frame_width = frame.Width;
  const std::uint32_t frame_height = frame.Height;
  // A screen 100 wide with a frame 20 wide at left 90 gives a canvas of 110.
  const std::uint32_t width = std::max<std::uint32_t>(gif->SWidth, frame.Left + frame_width);
  const std::uint32_t height = std::max<std::uint32_t>(gif->SHeight, frame.Top + frame_height);
  const bool covers =
      frame.Left == 0 && frame.Top == 0 && frame_width == width && frame_height == height;
  // Three channels suffice only if the frame fills the canvas and no index is transparent.
  const bool opaque = covers && transparent == NO_TRANSPARENT_COLOR;
  const int pixel_bytes = opaque ? 3 : 4;
  // The extra bytes are the line buffer, one byte per frame pixel across, and the row order, four
  // bytes per row.
  KAVRI_TRY(check_decode_size(limits, width, height, pixel_bytes,
                              std::uint64_t{frame_width} + 4ull * frame_height));

  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = opaque ? PixelLayout::kRgb : PixelLayout::kRgba;
  image.bit_depth = 8;
  image.pixels.assign(image.row_bytes() * height, 0);  // uncovered canvas stays transparent

  std::vector<GifPixelType> line(std::max<std::uint32_t>(frame_width, 1));
  // Lines are decoded in file order; y tells where each belongs within the frame, and Top and Left
  // then move it onto the canvas.
  for (const std::uint32_t y : row_order(frame_height, frame.Interlace)) {
    if (DGifGetLine(gif.get(), line.data(), static_cast<int>(frame_width)) == GIF_ERROR) {
      return corrupt_image();
    }
    std::uint8_t* out = image.pixels.data() + image.row_bytes() * (frame.Top + y) +
                        static_cast<std::size_t>(frame.Left) * pixel_bytes;
    for (std::uint32_t x = 0; x < frame_width; ++x, out += pixel_bytes) {
      const int index = line[x];
      // Skipping leaves the zeros of the canvas, which is alpha 0.
      if (index == transparent) continue;
      // An index beyond the colour map keeps black but still becomes opaque below.
      if (index < colours->ColorCount) {
        out[0] = colours->Colors[index].Red;
        out[1] = colours->Colors[index].Green;
        out[2] = colours->Colors[index].Blue;
      }
      if (pixel_bytes == 4) out[3] = 255;
    }
  }
  return image;
}

}  // namespace kavri::media
