#include "site_proxy/relay_io.h"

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

asio::awaitable<ReadResult> read_some(tcp::socket& socket, std::span<std::uint8_t> buffer) {
  for (;;) {
    ReadResult result;
    result.size = socket.read_some(asio::buffer(buffer.data(), buffer.size()), result.error);
    if (result.error == asio::error::interrupted) continue;
    if (!would_block(result.error)) co_return result;
    // The socket was drained, so the wait ends when bytes arrive (or the socket is closed).
    auto [error] = co_await socket.async_wait(tcp::socket::wait_read, kUseTuple);
    if (error) co_return ReadResult{error, 0};
  }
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
