#include "media/tests/test_images.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <gif_lib.h>
#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kavri::media::test_images {

Bytes as_bytes(const std::string& data) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::uint16_t pattern_sample(std::uint32_t x, std::uint32_t y, int c, int bit_depth) {
  const std::uint32_t value = (x * 7 + y * 13 + static_cast<std::uint32_t>(c) * 61) * 2654435761u;
  return static_cast<std::uint16_t>(bit_depth == 16 ? value >> 16 : value >> 24);
}

static void put_sample(DecodedImage& image, std::size_t index, std::uint16_t value) {
  if (image.bit_depth == 16) {
    image.pixels[2 * index] = static_cast<std::uint8_t>(value >> 8);
    image.pixels[2 * index + 1] = static_cast<std::uint8_t>(value);
  } else {
    image.pixels[index] = static_cast<std::uint8_t>(value);
  }
}

static DecodedImage blank_image(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                                int bit_depth) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.layout = layout;
  image.bit_depth = bit_depth;
  image.pixels.resize(image.row_bytes() * height);
  return image;
}

DecodedImage pattern_image(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                           int bit_depth) {
  DecodedImage image = blank_image(width, height, layout, bit_depth);
  const int channels = channel_count(layout);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        put_sample(image, (std::size_t{y} * width + x) * channels + c,
                   pattern_sample(x, y, c, bit_depth));
      }
    }
  }
  return image;
}

DecodedImage noise_image(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                         std::uint32_t seed) {
  DecodedImage image = blank_image(width, height, layout, 8);
  // xorshift64, eight bytes a step: tests run unoptimised and the images are large.
  std::uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
  std::uint8_t* out = image.pixels.data();
  const std::size_t size = image.pixels.size();
  for (std::size_t i = 0; i < size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(out + i, &state, std::min<std::size_t>(8, size - i));
  }
  return image;
}

std::uint16_t sample_at(const DecodedImage& image, std::uint32_t x, std::uint32_t y, int c) {
  const std::size_t index = (std::size_t{y} * image.width + x) * channel_count(image.layout) +
                            static_cast<std::size_t>(c);
  if (image.bit_depth == 16) {
    return static_cast<std::uint16_t>((image.pixels[2 * index] << 8) | image.pixels[2 * index + 1]);
  }
  return image.pixels[index];
}

// ---- PNG

static void append_to_string(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

static std::size_t png_row_bytes(const PngFixture& fixture) {
  const int channels = fixture.colour_type == PNG_COLOR_TYPE_RGB          ? 3
                       : fixture.colour_type == PNG_COLOR_TYPE_RGBA       ? 4
                       : fixture.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                          : 1;
  return (std::size_t{fixture.width} * channels * fixture.bit_depth + 7) / 8;
}

std::string make_png(const PngFixture& fixture) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> palette;
  std::vector<png_bytep> rows(fixture.height);
  const std::size_t row_bytes = png_row_bytes(fixture);
  if (fixture.rows.size() < row_bytes * fixture.height) throw std::logic_error("short PNG rows");
  for (std::uint32_t y = 0; y < fixture.height; ++y) {
    rows[y] = const_cast<std::uint8_t*>(fixture.rows.data()) + row_bytes * y;
  }
  for (std::size_t i = 0; i + 2 < fixture.palette.size(); i += 3) {
    palette.push_back(
        png_color{fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the fixture");
  }
  png_set_write_fn(png, &out, append_to_string, nullptr);
  png_set_compression_level(png, fixture.compression_level);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bit_depth, fixture.colour_type,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!fixture.trns.empty()) {
    if (fixture.colour_type == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, fixture.trns.data(), static_cast<int>(fixture.trns.size()), nullptr);
    } else {
      png_color_16 colour{};
      const auto value = [&](std::size_t i) {
        return static_cast<png_uint_16>((fixture.trns[2 * i] << 8) | fixture.trns[2 * i + 1]);
      };
      if (fixture.colour_type == PNG_COLOR_TYPE_GRAY) {
        colour.gray = value(0);
      } else {
        colour.red = value(0);
        colour.green = value(1);
        colour.blue = value(2);
      }
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string make_png(const DecodedImage& image, int compression_level) {
  PngFixture fixture;
  fixture.width = image.width;
  fixture.height = image.height;
  fixture.bit_depth = image.bit_depth;
  fixture.colour_type = image.layout == PixelLayout::kGrey        ? PNG_COLOR_TYPE_GRAY
                        : image.layout == PixelLayout::kGreyAlpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                        : image.layout == PixelLayout::kRgb       ? PNG_COLOR_TYPE_RGB
                                                                  : PNG_COLOR_TYPE_RGBA;
  fixture.rows = image.pixels;
  fixture.compression_level = compression_level;
  return make_png(fixture);
}

// ---- JPEG

namespace {
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
[[noreturn]] void jpeg_fail(j_common_ptr info) {
  std::longjmp(static_cast<JpegFailure*>(info->client_data)->jump, 1);
}
}  // namespace

std::string make_jpeg(std::uint32_t width, std::uint32_t height, int components,
                      const std::vector<std::uint8_t>& samples, bool progressive, bool ycck,
                      int quality) {
  jpeg_compress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  info.client_data = &failure;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw std::runtime_error("libjpeg could not write the fixture");
  }
  jpeg_create_compress(&info);
  info.client_data = &failure;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&info);
  if (components == 4) jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const std::size_t row_bytes = std::size_t{width} * components;
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + row_bytes * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

// ---- GIF

static int write_to_string(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

static ColorMapObject* colour_map(const std::vector<std::uint8_t>& rgb) {
  std::vector<GifColorType> colours;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    colours.push_back(GifColorType{rgb[i], rgb[i + 1], rgb[i + 2]});
  }
  return GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
}

GifFrame gif_frame(int left, int top, int width, int height, std::vector<std::uint8_t> indices,
                   bool interlaced, int transparent, std::vector<std::uint8_t> local_palette) {
  GifFrame frame;
  frame.left = left;
  frame.top = top;
  frame.width = width;
  frame.height = height;
  frame.interlaced = interlaced;
  frame.indices = std::move(indices);
  frame.transparent = transparent;
  frame.local_palette = std::move(local_palette);
  return frame;
}

std::string make_gif(int screen_width, int screen_height, const std::vector<std::uint8_t>& palette,
                     const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to_string, &error);
  if (gif == nullptr) throw std::runtime_error("giflib could not open the fixture");
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = colour_map(palette);
  EGifPutScreenDesc(gif, screen_width, screen_height, 8, 0, global);
  GifFreeMapObject(global);
  for (const GifFrame& frame : frames) {
    if (frame.transparent >= 0) {
      GraphicsControlBlock control{};
      control.TransparentColor = frame.transparent;
      control.DelayTime = 10;
      GifByteType extension[4];
      const std::size_t length = EGifGCBToExtension(&control, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    ColorMapObject* local = frame.local_palette.empty() ? nullptr : colour_map(frame.local_palette);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                     local);
    if (local != nullptr) GifFreeMapObject(local);
    // giflib writes the lines in the order given; an interlaced frame expects pass order.
    std::vector<int> order;
    if (frame.interlaced) {
      const int starts[] = {0, 4, 2, 1};
      const int steps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = starts[pass]; y < frame.height; y += steps[pass]) order.push_back(y);
      }
    } else {
      for (int y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (const int y : order) {
      EGifPutLine(gif,
                  const_cast<GifPixelType*>(frame.indices.data()) + std::size_t(y) * frame.width,
                  frame.width);
    }
  }
  EGifCloseFile(gif, &error);
  return out;
}

// ---- WebP

std::string make_webp(const DecodedImage& image, bool lossless) {
  std::uint8_t* output = nullptr;
  const int stride = static_cast<int>(image.row_bytes());
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  std::size_t size = 0;
  if (image.layout == PixelLayout::kRgba) {
    size = lossless ? WebPEncodeLosslessRGBA(image.pixels.data(), w, h, stride, &output)
                    : WebPEncodeRGBA(image.pixels.data(), w, h, stride, 90, &output);
  } else {
    size = lossless ? WebPEncodeLosslessRGB(image.pixels.data(), w, h, stride, &output)
                    : WebPEncodeRGB(image.pixels.data(), w, h, stride, 90, &output);
  }
  if (size == 0) throw std::runtime_error("libwebp could not write the fixture");
  std::string out(reinterpret_cast<char*>(output), size);
  WebPFree(output);
  return out;
}

std::string make_animated_webp(const std::vector<DecodedImage>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  const int w = static_cast<int>(frames.front().width);
  const int h = static_cast<int>(frames.front().height);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const DecodedImage& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPPictureImportRGBA(&picture, frame.pixels.data(), static_cast<int>(frame.row_bytes()));
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) {
    WebPAnimEncoderDelete(encoder);
    throw std::runtime_error("libwebp could not assemble the fixture");
  }
  std::string out(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

// ---- ICO and DIB

static void put_u16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
static void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

std::string make_dib(const DibFixture& fixture) {
  std::string out;
  put_u32(out, 40);
  put_u32(out, fixture.width);
  put_u32(out, fixture.height * 2);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint32_t>(fixture.bits));
  put_u32(out, 0);  // uncompressed
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, fixture.bits <= 8 ? static_cast<std::uint32_t>(fixture.palette.size() / 4) : 0);
  put_u32(out, 0);
  out.append(fixture.palette.begin(), fixture.palette.end());
  const std::size_t colour_stride = (std::size_t{fixture.width} * fixture.bits + 31) / 32 * 4;
  const int bytes_per_pixel = fixture.bits >= 8 ? fixture.bits / 8 : 0;
  for (std::uint32_t row = 0; row < fixture.height; ++row) {
    const std::uint32_t y = fixture.height - 1 - row;  // bottom-up
    std::string line(colour_stride, '\0');
    for (std::uint32_t x = 0; x < fixture.width; ++x) {
      const std::size_t pixel = std::size_t{y} * fixture.width + x;
      if (fixture.bits < 8) {
        const std::uint8_t index = fixture.indices_or_bgra[pixel];
        const int per_byte = 8 / fixture.bits;
        const int shift = 8 - fixture.bits * (1 + static_cast<int>(x % per_byte));
        line[x / per_byte] = static_cast<char>(line[x / per_byte] | (index << shift));
      } else {
        for (int b = 0; b < bytes_per_pixel; ++b) {
          line[std::size_t{x} * bytes_per_pixel + b] =
              static_cast<char>(fixture.indices_or_bgra[pixel * bytes_per_pixel + b]);
        }
      }
    }
    out += line;
  }
  if (fixture.with_mask) {
    const std::size_t mask_stride = (std::size_t{fixture.width} + 31) / 32 * 4;
    for (std::uint32_t row = 0; row < fixture.height; ++row) {
      const std::uint32_t y = fixture.height - 1 - row;
      std::string line(mask_stride, '\0');
      for (std::uint32_t x = 0; x < fixture.width; ++x) {
        if (!fixture.transparent.empty() &&
            fixture.transparent[std::size_t{y} * fixture.width + x]) {
          line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
        }
      }
      out += line;
    }
  }
  return out;
}

std::string make_ico(const std::vector<IcoEntry>& entries) {
  std::string out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint32_t>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const IcoEntry& entry : entries) {
    out.push_back(static_cast<char>(entry.width));
    out.push_back(static_cast<char>(entry.height));
    out.push_back(0);
    out.push_back(0);
    put_u16(out, 1);
    put_u16(out, static_cast<std::uint32_t>(entry.bits));
    put_u32(out, static_cast<std::uint32_t>(entry.data.size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  for (const IcoEntry& entry : entries) out += entry.data;
  return out;
}

}  // namespace kavri::media::test_images
