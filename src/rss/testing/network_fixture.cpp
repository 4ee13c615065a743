/*
 * Sets up the test server's address policy and the resolver's fixed answers.
 */
#include "rss/testing/network_fixture.h"

namespace kavri::rss::testing {

bool TestServerPolicy::is_blocked(const url::IpAddress& address) const {
  // Compares all four octets, so other loopback addresses still meet the public rules.
  if (address.is_v4() && address.v4_octets() == std::array<std::uint8_t, 4>{127, 0, 0, 1}) {
    return false;
  }
  return url::public_address_policy().is_blocked(address);
}

NetworkFixture::NetworkFixture(LoopbackHttpServer::Handler handler) : server(std::move(handler)) {
  resolver.answer("feeds.example.com", {"127.0.0.1"});
  resolver.answer("other.example.com", {"127.0.0.1"});
  // A link-local address, for tests of names that lead somewhere refused.
  resolver.answer("private.example.com", {"169.254.0.7"});
}

std::string NetworkFixture::url(const std::string& path) const {
  return "http://feeds.example.com:" + std::to_string(server.port()) + path;
}

}  // namespace kavri::rss::testing
