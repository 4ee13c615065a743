// Socket steps of the relay that try the system call first and wait only when it would block.
// Most steps of a negotiation or a small exchange find their bytes already there; handing each
// one to the runtime instead costs a queued completion and another poll of the sockets per step,
// which is most of the relay's own share of a connection's set-up time.
//
// The sockets must be in non-blocking mode (make_non_blocking). A step that has to wait is ended
// with an error by the close of the socket (the time limits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "site_proxy/asio.h"

namespace kavri::site_proxy {

// False when the mode cannot be set; the socket is then unusable for these steps.
bool make_non_blocking(asio::ip::tcp::socket& socket);

// Opens SOCKET (closed) in non-blocking mode and connects it to DESTINATION. False when the
// connection fails or the socket is closed meanwhile.
asio::awaitable<bool> connect(asio::ip::tcp::socket& socket,
                              const asio::ip::tcp::endpoint& destination);

struct ReadResult {
  asio::error_code error;  // asio::error::eof at end of stream
  std::size_t size = 0;
};

// What the socket has, at most BUFFER's size, waiting only when it has nothing yet.
asio::awaitable<ReadResult> read_some(asio::ip::tcp::socket& socket,
                                      std::span<std::uint8_t> buffer);

// All of BYTES; false on failure.
asio::awaitable<bool> write_all(asio::ip::tcp::socket& socket, std::span<const std::uint8_t> bytes);

// Lets the relay's other connections and timers run before the caller goes on; a direction
// that always finds data must not hold the relay's thread for itself.
asio::awaitable<void> let_others_run();

}  // namespace kavri::site_proxy
