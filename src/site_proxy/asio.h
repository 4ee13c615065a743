// Standalone Asio with C++20 coroutines, as the relay's runtime uses it. Only the relay's own
// sources include this; its public headers stay free of Asio.
#pragma once

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#ifndef ASIO_NO_DEPRECATED
#define ASIO_NO_DEPRECATED
#endif

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

namespace kavri::site_proxy {

// Awaited operations answer their error code instead of throwing it.
inline constexpr auto kUseTuple = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace kavri::site_proxy
