// The relay proper: bytes copied both ways between the client and the destination, with no look
// at what they carry, until both sides have ended, either side fails, or someone closes the
// sockets (the relay's time limit does).
#pragma once

#include <cstdint>
#include <span>

#include "site_proxy/asio.h"

namespace kavri::site_proxy {

// When one side ends, everything read from it has been written on, the sending half toward the
// other side is shut down, and the other direction goes on alone. A failure in either direction
// closes both sockets. READ_FROM_CLIENT, bytes the client sent that were already read from its
// socket, reaches the destination first. Both sockets and those bytes must outlive the call.
asio::awaitable<void> copy_both_ways(asio::ip::tcp::socket& client, asio::ip::tcp::socket& upstream,
                                     std::span<const std::uint8_t> read_from_client);

}  // namespace kavri::site_proxy
