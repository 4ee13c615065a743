/*
 * Produces compressed runs of spaces for tests. encoded_spaces picks an encoder by coding name,
 * and each encoder sets up its library's stream and passes a callback to stream_spaces, which
 * supplies the input in blocks and marks the last one. The callback drains the library through a
 * small buffer into the result, so only the compressed bytes grow in memory.
 */
#include "rss/testing/content_coding.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kavri::rss::testing {
namespace {

// Input goes in by 1 MiB, which also fits zlib's uInt sizes, and output comes out by 64 KiB at
// most.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kOutput = 1 << 16;

// Feeds the spaces block by block to ENCODE(input, size, last, out), which appends to OUT.
template <typename Encode>
std::string stream_spaces(std::uint64_t total, Encode&& encode) {
  const std::string block(kBlock, ' ');
  std::string out;
  std::uint64_t left = total;
  // The body runs at least once, so a total of 0 still makes one call with size 0 and `last` set,
  // which lets the encoder end its stream. A total of 2.5 MiB gives calls of 1, 1 and 0.5 MiB,
  // with `last` on the third.
  do {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock));
    left -= size;
    encode(block.data(), size, left == 0, out);
  } while (left > 0);
  return out;
}

std::string gzip(std::uint64_t total) {
  z_stream z{};
  // 31: a gzip wrapper around the deflate stream.
  if (deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out =
      stream_spaces(total, [&](const char* data, std::size_t size, bool last, std::string& into) {
        char buffer[kOutput];
        // zlib declares its input pointer without const, but deflate only reads from it.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        int result;
        // The last block is done only when deflate reports the end of the stream, trailer
        // included. Before that it is enough that the input is used up, as zlib may hold output
        // back for later calls.
        do {
          z.next_out = reinterpret_cast<Bytef*>(buffer);
          z.avail_out = sizeof buffer;
          result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
          into.append(buffer, sizeof buffer - z.avail_out);
        } while (last ? result != Z_STREAM_END : z.avail_in > 0);
      });
  deflateEnd(&z);
  return out;
}

std::string brotli(std::uint64_t total) {
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> state(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  // Quality 1 is quick and still shrinks spaces several thousandfold.
  BrotliEncoderSetParameter(state.get(), BROTLI_PARAM_QUALITY, 1);
  return stream_spaces(
      total, [&](const char* data, std::size_t size, bool last, std::string& into) {
        std::uint8_t buffer[kOutput];
        const auto* in = reinterpret_cast<const std::uint8_t*>(data);
        std::size_t in_left = size;
        const BrotliEncoderOperation operation =
            last ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
        // Used-up input is not enough to stop: the encoder may still hold output, and the last
        // block must also bring the stream to its finished state.
        do {
          std::uint8_t* next = buffer;
          std::size_t out_left = sizeof buffer;
          if (!BrotliEncoderCompressStream(state.get(), operation, &in_left, &in, &out_left, &next,
                                           nullptr)) {
            std::abort();
          }
          into.append(reinterpret_cast<const char*>(buffer), sizeof buffer - out_left);
        } while (in_left > 0 || BrotliEncoderHasMoreOutput(state.get()) ||
                 (last && !BrotliEncoderIsFinished(state.get())));
      });
}

std::string zstd(std::uint64_t total) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 1);
  return stream_spaces(
      total, [&](const char* data, std::size_t size, bool last, std::string& into) {
        char buffer[kOutput];
        ZSTD_inBuffer in{data, size, 0};
        std::size_t remaining;
        // With ZSTD_e_end a result of 0 means that the frame is written completely. With
        // ZSTD_e_continue the result is only a hint, so progress is judged by the input position.
        do {
          ZSTD_outBuffer out{buffer, sizeof buffer, 0};
          remaining =
              ZSTD_compressStream2(context.get(), &out, &in, last ? ZSTD_e_end : ZSTD_e_continue);
          if (ZSTD_isError(remaining)) std::abort();
          into.append(buffer, out.pos);
        } while (last ? remaining != 0 : in.pos < in.size);
      });
}

}  // namespace

std::string encoded_spaces(std::string_view coding, std::uint64_t decoded_bytes) {
  if (coding == "gzip") return gzip(decoded_bytes);
  if (coding == "br") return brotli(decoded_bytes);
  if (coding == "zstd") return zstd(decoded_bytes);
  std::abort();  // a coding the tests do not know
}

}  // namespace kavri::rss::testing
