#include "site_proxy/relay_copy.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "site_proxy/relay_io.h"

namespace kavri::site_proxy {
namespace {

using asio::ip::tcp;

constexpr std::size_t kCopyBufferSize = 8192;
constexpr std::size_t kBulkBufferSize = std::size_t{1} << 20;
// A direction whose source always has data gives the relay's thread up after this many reads.
constexpr unsigned kTurnsBeforeYielding = 16;

void close_both(tcp::socket& a, tcp::socket& b) {
  asio::error_code ignored;
  a.close(ignored);
  b.close(ignored);
}

void end_sending(tcp::socket& to) {
  asio::error_code ignored;
  to.shutdown(tcp::socket::shutdown_send, ignored);
}

// One direction: read what FROM has, write all of it to TO, read again. Reads start with a small
// buffer (at most 8 KiB, on the frame). A read that fills it marks a bulk transfer, and the rest of
// the direction goes through a buffer of 1 MiB instead, so that every turn of the relay's thread
// moves as much as the kernel holds for it. On a busy machine that thread waits for a core after
// each sleep, and the number of its sleeps sets the speed: splicing through a pipe of 64 KiB
// moved a seventh of a direct connection's bytes beside 12 busy processes, where copying through
// the large buffer moved half or more. FIRST, bytes already read from FROM, goes to TO before
// anything else.
asio::awaitable<void> one_direction(tcp::socket& from, tcp::socket& to,
                                    std::span<const std::uint8_t> first = {}) {
  if (!first.empty() && !co_await write_all(to, first)) {
    close_both(from, to);
    co_return;
  }
  std::array<std::uint8_t, kCopyBufferSize> small;
  // Left unfilled: its pages are only taken as the reads reach them.
  std::unique_ptr<std::uint8_t[]> bulk;
  std::span<std::uint8_t> buffer(small);
  for (unsigned turn = 1;; ++turn) {
    if (turn % kTurnsBeforeYielding == 0) co_await let_others_run();
    const ReadResult read = co_await read_some(from, buffer);
    if (read.error == asio::error::eof) {
      end_sending(to);
      co_return;
    }
    if (read.error) break;
    if (!co_await write_all(to, buffer.first(read.size))) break;
    if (read.size == buffer.size() && !bulk) {
      bulk = std::make_unique_for_overwrite<std::uint8_t[]>(kBulkBufferSize);
      buffer = std::span(bulk.get(), kBulkBufferSize);
    }
  }
  close_both(from, to);
}

}  // namespace

asio::awaitable<void> copy_both_ways(tcp::socket& client, tcp::socket& upstream,
                                     std::span<const std::uint8_t> read_from_client) {
  using namespace asio::experimental::awaitable_operators;
  co_await (one_direction(client, upstream, read_from_client) && one_direction(upstream, client));
}

}  // namespace kavri::site_proxy
