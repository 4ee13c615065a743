// The filter-list client of the test and benchmark builds, against a loopback server: only the
// admitted endpoint is asked, and nothing that would need a name looked up is followed.
#include "content_blocker/literal_address_list_client.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/loopback_http_server.h"

namespace kavri::content_blocker {
namespace {

// Admits exactly one loopback endpoint, as the test build's fixture-server rule does.
class OneEndpoint final : public url::AddressPolicy {
 public:
  explicit OneEndpoint(std::uint16_t port) : port_(port) {}
  bool is_blocked(const url::IpAddress&) const override { return false; }
  bool is_blocked_endpoint(const url::SocketAddress& endpoint) const override {
    return endpoint.address.to_string() != "127.0.0.1" || endpoint.port != port_;
  }

 private:
  std::uint16_t port_;
};

class LiteralAddressLists : public ::testing::Test {
 protected:
  std::string at(std::uint16_t port, const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  Result<FetchedList> get(const std::string& address) {
    auto client = literal_address_list_clients(policy_)();
    EXPECT_TRUE(client.ok());
    return (*client)->get(address, 1 << 20);
  }

  kavri::testing::LoopbackHttpServer server_{[](const kavri::testing::HttpRequest& request) {
    if (request.target == "/moved") {
      return kavri::testing::HttpResponse(302, {{"Location", "http://lists.invalid/list.txt"}});
    }
    return kavri::testing::HttpResponse(200, {{"Content-Type", "text/plain"}}, "||ads.test^\n");
  }};
  OneEndpoint policy_{server_.port()};
};

TEST_F(LiteralAddressLists, FetchesTheAdmittedEndpoint) {
  auto fetched = get(at(server_.port(), "/list.txt"));
  ASSERT_TRUE(fetched.ok()) << fetched.error().message;
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, "||ads.test^\n");
}

TEST_F(LiteralAddressLists, RefusesBeforeAskingAnyone) {
  const std::uint16_t other_port = server_.port() == 65535 ? 65534 : server_.port() + 1;
  struct Case {
    std::string address;
    std::string error;
  };
  const Case cases[] = {
      // A name is refused by our own text, not by a failed lookup's.
      {"https://filters.adtidy.org/extension/ublock/filters/2.txt",
       "this build looks up no names: filters.adtidy.org"},
      {"http://localhost:" + std::to_string(server_.port()) + "/list.txt",
       "this build looks up no names: localhost"},
      {at(other_port, "/list.txt"),
       "this build does not reach 127.0.0.1:" + std::to_string(other_port)},
      {"not an address", "not a list address: not an address"},
  };
  for (const Case& c : cases) {
    auto fetched = get(c.address);
    ASSERT_FALSE(fetched.ok()) << c.address;
    EXPECT_EQ(fetched.error().message, c.error) << c.address;
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(LiteralAddressLists, FollowsNoRedirect) {
  auto fetched = get(at(server_.port(), "/moved"));
  ASSERT_FALSE(fetched.ok());
  EXPECT_EQ(fetched.error().message, "this build follows no redirect (HTTP status 302)");
  EXPECT_EQ(server_.requests().size(), 1u);
}

}  // namespace
}  // namespace kavri::content_blocker
