// The address rules of a test build that serves its sites from loopback fixture servers: the
// public rules, except that the given loopback endpoints, each its address AND its port, count as
// public sites. Every other port of those addresses, and every other local address, stays
// refused.
// Compiled only into the test build's program (with its doors); a release has no way to admit a
// local address.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/ip_address.h"
#include "url/public_address.h"

namespace kavri::app {

// "127.0.0.1:PORT" or "[::1]:PORT": a loopback address (127.0.0.0/8 or ::1) and a port 1..65535.
// Anything else is refused with a text naming what is wrong, so that a mistyped switch stops the
// test program instead of quietly leaving the fixture server unreachable.
Result<url::SocketAddress> parse_test_public_server(std::string_view text);

class PublicServersPolicy final : public url::AddressPolicy {
 public:
  explicit PublicServersPolicy(std::vector<url::SocketAddress> servers)
      : servers_(std::move(servers)) {}

  // A server's address passes the check without a port; the endpoint check then decides.
  bool is_blocked(const url::IpAddress& address) const override;
  bool is_blocked_endpoint(const url::SocketAddress& endpoint) const override;

 private:
  std::vector<url::SocketAddress> servers_;
};

}  // namespace kavri::app
