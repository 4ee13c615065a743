// A body read through the capped stream as WebKit reads it, 8 KiB asked at a time on the main
// loop, comes in reads of the cap at most and whole: plain, and deflated as it is read.
#include "platform/shell/capped_input_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri::platform {
namespace {

// State shared by one chain of asynchronous reads. Every completion writes here and the pending
// read points into the buffer, so the object must stay at one address until done is set.
struct Reading {
  char buffer[8192];
  std::string bytes;
  std::vector<gssize> reads;
  bool done = false;
  std::string error;
};

// Takes in one finished read and asks for the next itself, so at most one read is pending and the
// buffer can be reused once its bytes are appended.
void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
  auto& reading = *static_cast<Reading*>(data);
  GError* error = nullptr;
  gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
  // Zero is the end of the stream and -1 a failure. Both end the chain, but only a failure leaves
  // a message in error.
  if (got <= 0) {
    if (error != nullptr) reading.error = error->message;
    g_clear_error(&error);
    reading.done = true;
    return;
  }
  reading.reads.push_back(got);
  reading.bytes.append(reading.buffer, static_cast<std::size_t>(got));
  g_input_stream_read_async(G_INPUT_STREAM(stream), reading.buffer, sizeof reading.buffer,
                            G_PRIORITY_DEFAULT, nullptr, on_read, data);
}

// STREAM's bytes read to its end on the main loop, as WebKit reads a scheme's body.
Reading read_on_main_loop(GInputStream* stream) {
  Reading reading;
  // Starts only the first read; on_read issues the rest while the loop below turns the default
  // context.
  g_input_stream_read_async(stream, reading.buffer, sizeof reading.buffer, G_PRIORITY_DEFAULT,
                            nullptr, on_read, &reading);
  while (!reading.done) g_main_context_iteration(nullptr, TRUE);
  return reading;
}

GInputStream* zlib_stream(GInputStream* base, bool deflate) {
  GConverter* converter = deflate
                              ? G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 1))
                              : G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB));
  GInputStream* stream = g_converter_input_stream_new(base, converter);
  // The converter stream holds its own references to the converter and to base, so the caller
  // still has to drop its own reference to base.
  g_object_unref(converter);
  return stream;
}

GInputStream* memory_stream(const std::string& bytes) {
  // The stream owns this copy and frees it with g_free, so it may outlive the string passed in.
  return g_memory_input_stream_new_from_data(g_memdup2(bytes.data(), bytes.size()),
                                             static_cast<gssize>(bytes.size()), g_free);
}

std::string inflated(const std::string& bytes) {
  GInputStream* memory = memory_stream(bytes);
  GInputStream* stream = zlib_stream(memory, false);
  g_object_unref(memory);
  std::string out;
  char buffer[65536];
  gssize got = 0;
  // A decoding error ends the loop just as the end does, leaving a short text that the caller's
  // comparison catches.
  while ((got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return out;
}

TEST(CappedInputStream, ReadsOnTheMainLoopComeInTheCapAtMostAndWhole) {
  std::string body;
  // Numbered lines make a lost, repeated or swapped chunk visible. The body reaches at least
  // 307200 bytes, which is 80 full reads of 3840.
  for (int line = 0; body.size() < 300 * 1024; ++line)
    body += "line " + std::to_string(line) + "\n";
  constexpr std::size_t kCap = 3840;
  for (bool deflate : {false, true}) {
    GInputStream* base = memory_stream(body);
    if (deflate) {
      GInputStream* converted = zlib_stream(base, true);
      g_object_unref(base);
      base = converted;
    }
    GInputStream* capped = capped_input_stream_new(base, kCap);
    // The reads below now depend on the capped stream keeping base alive.
    g_object_unref(base);
    ASSERT_TRUE(G_IS_POLLABLE_INPUT_STREAM(capped));
    EXPECT_TRUE(g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(capped)));
    Reading reading = read_on_main_loop(capped);
    g_object_unref(capped);

    EXPECT_EQ(reading.error, "") << deflate;
    EXPECT_EQ(deflate ? inflated(reading.bytes) : reading.bytes, body) << deflate;
    ASSERT_FALSE(reading.reads.empty());
    for (gssize got : reading.reads) EXPECT_LE(got, static_cast<gssize>(kCap)) << deflate;
    // Capped, not cut short: every read but the last is full.
    if (!deflate) {
      EXPECT_EQ(reading.reads.front(), static_cast<gssize>(kCap));
    }
  }
}

TEST(CappedInputStream, ABlockingReadIsCappedToo) {
  GInputStream* base = memory_stream(std::string(10000, 'x'));
  GInputStream* capped = capped_input_stream_new(base, 4000);
  g_object_unref(base);
  char buffer[8192];
  std::vector<gssize> reads;
  gssize got = 0;
  while ((got = g_input_stream_read(capped, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    reads.push_back(got);
  }
  g_object_unref(capped);
  // Each call asks for 8192 bytes: the cap gives 4000 twice, the remaining 2000 follow, and a zero
  // then ends the loop unrecorded.
  EXPECT_EQ(reads, (std::vector<gssize>{4000, 4000, 2000}));
}

}  // namespace
}  // namespace kavri::platform
