#include "site_proxy/relay_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "site_proxy/relay_io.h"

namespace kavri::site_proxy {
namespace {

using asio::ip::tcp;

constexpr std::size_t kCopyBufferSize = 8192;
// What one direction holds in the kernel at most once it moves bytes by splicing.
constexpr std::size_t kPipeBytes = 65536;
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

// A pipe through which the kernel moves one direction's bytes from socket to socket without
// copying them into the relay.
class SplicePipe {
 public:
  SplicePipe() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    read_end_ = ends[0];
    write_end_ = ends[1];
    ::fcntl(write_end_, F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
  }
  ~SplicePipe() {
    if (read_end_ >= 0) ::close(read_end_);
    if (write_end_ >= 0) ::close(write_end_);
  }
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;

  bool ok() const { return read_end_ >= 0; }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

enum class Ended { kAtEndOfStream, kByFailure };

// The rest of one direction through PIPE. The pipe is emptied into TO before FROM is read again,
// so nothing is held back at end of stream. Descriptors are read afresh at every step, because
// the other direction or the time limit may close both sockets while this one waits.
asio::awaitable<Ended> splice_rest(tcp::socket& from, tcp::socket& to, SplicePipe& pipe) {
  constexpr unsigned kFlags = SPLICE_F_MOVE | SPLICE_F_NONBLOCK;
  for (unsigned turn = 1;; ++turn) {
    if (turn % kTurnsBeforeYielding == 0) co_await let_others_run();
    const ssize_t taken =
        ::splice(from.native_handle(), nullptr, pipe.write_end(), nullptr, kPipeBytes, kFlags);
    if (taken == 0) co_return Ended::kAtEndOfStream;
    if (taken < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) co_return Ended::kByFailure;
      auto [error] = co_await from.async_wait(tcp::socket::wait_read, kUseTuple);
      if (error) co_return Ended::kByFailure;
      continue;
    }
    auto pending = static_cast<std::size_t>(taken);
    while (pending > 0) {
      const ssize_t put =
          ::splice(pipe.read_end(), nullptr, to.native_handle(), nullptr, pending, kFlags);
      if (put > 0) {
        pending -= static_cast<std::size_t>(put);
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else if (put < 0 && errno == EAGAIN) {
        auto [error] = co_await to.async_wait(tcp::socket::wait_write, kUseTuple);
        if (error) co_return Ended::kByFailure;
      } else {
        co_return Ended::kByFailure;
      }
    }
  }
}

// One direction: read what FROM has (at most 8 KiB), write all of it to TO, read again. A read
// that fills the whole buffer marks a bulk transfer, and the rest of the direction moves through
// the kernel instead, which keeps large downloads near the speed of a direct connection; when no
// pipe can be made the copying simply goes on.
asio::awaitable<void> one_direction(tcp::socket& from, tcp::socket& to) {
  std::array<std::uint8_t, kCopyBufferSize> buffer;
  for (unsigned turn = 1;; ++turn) {
    if (turn % kTurnsBeforeYielding == 0) co_await let_others_run();
    const ReadResult read = co_await read_some(from, buffer);
    if (read.error == asio::error::eof) {
      end_sending(to);
      co_return;
    }
    if (read.error) break;
    if (!co_await write_all(to, std::span(buffer.data(), read.size))) break;
    if (read.size < buffer.size()) continue;
    SplicePipe pipe;
    asio::error_code error;
    if (pipe.ok()) from.native_non_blocking(true, error);
    if (pipe.ok() && !error) to.native_non_blocking(true, error);
    if (!pipe.ok() || error) continue;
    if (co_await splice_rest(from, to, pipe) == Ended::kByFailure) break;
    end_sending(to);
    co_return;
  }
  close_both(from, to);
}

}  // namespace

asio::awaitable<void> copy_both_ways(tcp::socket& client, tcp::socket& upstream) {
  using namespace asio::experimental::awaitable_operators;
  co_await (one_direction(client, upstream) && one_direction(upstream, client));
}

}  // namespace kavri::site_proxy
