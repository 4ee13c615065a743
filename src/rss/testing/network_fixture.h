// Test surroundings for code that fetches: a loopback server reached through an injected
// resolver, under an address policy that lets only the server's own address through.
#pragma once

#include <memory>
#include <string>

#include "base/testing/loopback_http_server.h"
#include "rss/checked_request.h"
#include "url/testing/fake_resolver.h"

namespace kavri::rss::testing {

using kavri::testing::HttpRequest;
using kavri::testing::HttpResponse;
using kavri::testing::LoopbackHttpServer;

// The public rules, except that 127.0.0.1 (the test server) passes; 127.0.0.2 stays refused.
class TestServerPolicy final : public url::AddressPolicy {
 public:
  bool is_blocked(const url::IpAddress& address) const override;
};

struct NetworkFixture {
  explicit NetworkFixture(LoopbackHttpServer::Handler handler);

  // "http://feeds.example.com:PORT" + path; the name answers 127.0.0.1.
  std::string url(const std::string& path) const;
  NetworkAccess access() { return NetworkAccess{resolver, policy}; }

  url::testing::FakeResolver resolver;
  TestServerPolicy policy;
  LoopbackHttpServer server;
};

}  // namespace kavri::rss::testing
