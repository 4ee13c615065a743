#include "site_proxy/relay_io.h"

#include <sys/socket.h>

#include <cerrno>

namespace kavri::site_proxy {
namespace {

using asio::ip::tcp;

bool would_block(const asio::error_code& error) {
  return error == asio::error::would_block || error == asio::error::try_again;
}

}  // namespace

bool make_non_blocking(tcp::socket& socket) {
  asio::error_code error;
  socket.non_blocking(true, error);
  return !error;
}

// The mode is set before the connect, which then needs no mode change of its own. A connect on
// loopback has mostly been made by the time the call returns EINPROGRESS; a second call says so
// at once (0), or gives the failure, or EALREADY while it is still under way. Only then does the
// relay wait for the socket to become writable and read the outcome, and the socket is spared
// the registration for writability that would wake the relay on every acknowledgement after.
asio::awaitable<bool> connect(tcp::socket& socket, const tcp::endpoint& destination) {
  asio::error_code error;
  socket.open(destination.protocol(), error);
  if (error || !make_non_blocking(socket)) co_return false;
  const int fd = socket.native_handle();
  const auto size = static_cast<socklen_t>(destination.size());
  if (::connect(fd, destination.data(), size) == 0) co_return true;
  // EINTR leaves a non-blocking connect going on as EINPROGRESS does.
  if (errno != EINPROGRESS && errno != EINTR) co_return false;
  if (::connect(fd, destination.data(), size) == 0 || errno == EISCONN) co_return true;
  if (errno != EALREADY && errno != EINPROGRESS && errno != EINTR) co_return false;
  auto [wait_error] = co_await socket.async_wait(tcp::socket::wait_write, kUseTuple);
  if (wait_error || !socket.is_open()) co_return false;
  int outcome = 0;
  socklen_t outcome_size = sizeof outcome;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &outcome, &outcome_size) != 0) {
    co_return false;
  }
  co_return outcome == 0;
}

asio::awaitable<ReadResult> read_some(tcp::socket& socket, std::span<std::uint8_t> buffer) {
  const auto room = asio::buffer(buffer.data(), buffer.size());
  ReadResult result;
  do {
    result.size = socket.read_some(room, result.error);
  } while (result.error == asio::error::interrupted);
  if (!would_block(result.error)) co_return result;
  // The socket was drained, so the read waits for bytes (or the socket's close). Asio's read
  // waits on the socket's standing registration; its wait for readiness alone would register
  // the socket anew with a system call every time.
  auto [error, size] = co_await socket.async_read_some(room, kUseTuple);
  co_return ReadResult{error, size};
}

asio::awaitable<bool> write_all(tcp::socket& socket, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    asio::error_code error;
    const std::size_t written = socket.write_some(asio::buffer(bytes.data(), bytes.size()), error);
    if (!error) {
      bytes = bytes.subspan(written);
      continue;
    }
    if (error == asio::error::interrupted) continue;
    if (!would_block(error)) co_return false;
    auto [wait_error] = co_await socket.async_wait(tcp::socket::wait_write, kUseTuple);
    if (wait_error) co_return false;
  }
  co_return true;
}

asio::awaitable<void> let_others_run() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

}  // namespace kavri::site_proxy
