/*
 * Parses a test server's address and port, then exempts just the parsed servers from the ordinary
 * blocking rule. Refusals quote the text, so the switch at fault can be found. The policy judges
 * an address alone more loosely than an address with a port.
 */
#include "app/test_public_server.h"

#include <charconv>
#include <string>

namespace kavri::app {
namespace {

bool is_loopback(const url::IpAddress& address) {
  if (address.is_v4()) return address.v4_octets()[0] == 127;
  return address == *url::IpAddress::parse_literal("::1");
}

Error refused(std::string_view text, std::string_view why) {
  return make_error("the test public server \"" + std::string(text) + "\" " + std::string(why));
}

}  // namespace

Result<url::SocketAddress> parse_test_public_server(std::string_view text) {
  // The last colon splits off the port: "[::1]:8080" gives "[::1]" and "8080", and the brackets
  // are then stripped.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return refused(text, "has no port");
  std::string_view host = text.substr(0, colon);
  const std::string_view port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return refused(text, "needs its IPv6 address in brackets");
  }
  auto address = url::IpAddress::parse_literal(host);
  if (!address) return refused(text, "is not an IP address and a port");
  if (!is_loopback(*address)) return refused(text, "is not a loopback address");
  unsigned port = 0;
  const char* end = port_text.data() + port_text.size();
  auto [stop, failure] = std::from_chars(port_text.data(), end, port);
  // Parsing must consume the whole text, so "80x" is refused; the range check keeps the cast below
  // from truncating.
  if (port_text.empty() || failure != std::errc{} || stop != end || port == 0 || port > 65535) {
    return refused(text, "has no port between 1 and 65535");
  }
  return url::SocketAddress{*address, static_cast<std::uint16_t>(port)};
}

bool PublicServersPolicy::is_blocked(const url::IpAddress& address) const {
  for (const url::SocketAddress& server : servers_) {
    if (address == server.address) return false;
  }
  return url::is_blocked(address);
}

// A port mismatch does not end the search, since a later server may share the address. With ports
// 8080 and 8081 listed, 8081 passes and 9000 is blocked.
bool PublicServersPolicy::is_blocked_endpoint(const url::SocketAddress& endpoint) const {
  bool known_address = false;
  for (const url::SocketAddress& server : servers_) {
    if (endpoint.address != server.address) continue;
    if (endpoint.port == server.port) return false;
    known_address = true;
  }
  return known_address || url::is_blocked(endpoint.address);
}

}  // namespace kavri::app
