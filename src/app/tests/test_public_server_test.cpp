// The fixture server switch of the test build: what it admits, and that a program without it
// (the release entry, whose run() asks the plain RunHooks) refuses that same server.
#include "app/test_public_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/run_hooks.h"
#include "app/test_doors.h"
#include "rss/feed_commands.h"
#include "rss/testing/network_fixture.h"
#include "site_proxy/relay_candidates.h"
#include "url/public_address.h"
#include "url/testing/fake_resolver.h"

namespace kavri::app {
namespace {

using kavri::testing::HttpRequest;
using kavri::testing::HttpResponse;
using kavri::testing::LoopbackHttpServer;

TEST(TestPublicServerSwitch, ReadsOnlyALoopbackAddressWithAPort) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", true},   {"127.3.2.1:1", true},    {"[::1]:65535", true},
      {"127.0.0.1", false},       {"127.0.0.1:", false},    {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false}, {"127.0.0.1:80x", false}, {"127.0.0.1:-1", false},
      {"::1:80", false},          {"[::2]:80", false},      {"192.0.2.1:80", false},
      {"10.0.0.1:80", false},     {"localhost:80", false},  {"", false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_test_public_server(c.text);
    EXPECT_EQ(parsed.ok(), c.accepted) << c.text;
  }
  auto parsed = parse_test_public_server("[::1]:8443");
  ASSERT_TRUE(parsed);
  // Printing gives back the text that was read, brackets included, so address and port both came
  // through the parse.
  EXPECT_EQ(parsed->to_string(), "[::1]:8443");
}

TEST(TestPublicServerSwitch, AdmitsThatOneEndpointAndNothingElseLocal) {
  // The parse result is dereferenced unchecked, so the literal has to be one that the test above
  // shows to be accepted.
  const PublicServersPolicy policy({*parse_test_public_server("127.0.0.1:4000")});
  auto endpoint = [](const char* address, std::uint16_t port) {
    return url::SocketAddress{*url::IpAddress::parse_literal(address), port};
  };
  EXPECT_FALSE(policy.is_blocked_endpoint(endpoint("127.0.0.1", 4000)));
  EXPECT_TRUE(policy.is_blocked_endpoint(endpoint("127.0.0.1", 4001)));
  EXPECT_TRUE(policy.is_blocked_endpoint(endpoint("127.0.0.2", 4000)));
  EXPECT_TRUE(policy.is_blocked_endpoint(endpoint("::1", 4000)));
  // The IPv4-mapped form of the admitted address is still blocked: an endpoint is compared in the
  // form it was given, not by the host it would reach.
  EXPECT_TRUE(policy.is_blocked_endpoint(endpoint("::ffff:127.0.0.1", 4000)));
  EXPECT_TRUE(policy.is_blocked_endpoint(endpoint("192.168.1.1", 4000)));
  // An address outside the local ranges needs no entry and passes on a port that was never given.
  EXPECT_FALSE(policy.is_blocked_endpoint(endpoint("203.0.113.7", 4001)));
  // Without a port only the server's own address may pass on to the endpoint check.
  EXPECT_FALSE(policy.is_blocked(*url::IpAddress::parse_literal("127.0.0.1")));
  EXPECT_TRUE(policy.is_blocked(*url::IpAddress::parse_literal("127.0.0.2")));

  // The relay's candidates of a name are refused as a whole when one is another port's.
  const std::vector<url::IpAddress> server{*url::IpAddress::parse_literal("127.0.0.1")};
  // The candidate list is the same in both calls; port 4000 matches the given server and 4001 does
  // not.
  EXPECT_TRUE(site_proxy::checked_candidates(server, 4000, policy));
  EXPECT_FALSE(site_proxy::checked_candidates(server, 4001, policy));
}

// Given again, the switch admits each server: another host beside the first, or another port of
// the same address; still nothing else of either address.
TEST(TestPublicServerSwitch, AdmitsEveryGivenEndpointAndNothingElseLocal) {
  const PublicServersPolicy policy({*parse_test_public_server("127.0.0.1:4000"),
                                    *parse_test_public_server("127.0.0.2:5000"),
                                    *parse_test_public_server("127.0.0.2:5001")});
  auto endpoint = [](const char* address, std::uint16_t port) {
    return url::SocketAddress{*url::IpAddress::parse_literal(address), port};
  };
  struct Case {
    const char* address;
    std::uint16_t port;
    bool blocked;
  };
  const Case cases[] = {
      {"127.0.0.1", 4000, false}, {"127.0.0.2", 5000, false}, {"127.0.0.2", 5001, false},
      {"127.0.0.1", 5000, true},  {"127.0.0.2", 4000, true},  {"127.0.0.2", 5002, true},
      {"127.0.0.3", 5000, true},  {"203.0.113.7", 80, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy.is_blocked_endpoint(endpoint(c.address, c.port)), c.blocked)
        << c.address << ":" << c.port;
  }
  // Without a port, a given host passes whichever of its ports was named; a loopback host that was
  // never given does not.
  EXPECT_FALSE(policy.is_blocked(*url::IpAddress::parse_literal("127.0.0.2")));
  EXPECT_TRUE(policy.is_blocked(*url::IpAddress::parse_literal("127.0.0.3")));
}

// A site on the server: its page names its feed, whose item links to the server and shows an
// image from it, addresses the feed engine keeps only when the server counts as public.
std::string site_file(const HttpRequest& request, std::uint16_t port) {
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);
  // Just /site gets the page; every other target gets the feed. The page names the feed by a path
  // without a host, so discovery has to complete it from the page's own address.
  if (request.target == "/site") {
    return "<html><head><link rel=\"alternate\" type=\"application/rss+xml\" "
           "href=\"/feed.xml\"></head><body></body></html>";
  }
  // The links carry the full origin with the real port, which is why the text is put together for
  // each request and why the test can compare them with literal_url().
  return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Loopback</title><link>" +
         origin + "/</link><item><title>One</title><link>" + origin +
         "/one</link><enclosure url=\"" + origin +
         "/one.png\" type=\"image/png\" length=\"1\"/></item></channel></rss>";
}

// A feed served on loopback, fetched with the address rules of each kind of build.
class FixtureServerFetch : public ::testing::Test {
 protected:
  // The handler is handed over before the server's port is known, so it reads port_ when a request
  // comes in. That happens while the test's own thread waits in fetch(), hence the atomic.
  FixtureServerFetch()
      : server_([this](const HttpRequest& request) {
          const bool page = request.target == "/site";
          return HttpResponse(200, {{"Content-Type", page ? "text/html" : "application/rss+xml"}},
                              site_file(request, port_.load()));
        }) {
    port_ = server_.port();
    // The name leads to the same server as the literal address, but its address comes to light
    // only through the lookup, which is a separate place for the rules to apply.
    resolver_.answer("fixture.example.com", {"127.0.0.1"});
  }

  std::string literal_url(std::uint16_t port, const char* path = "/feed.xml") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  std::string named_url(std::uint16_t port) const {
    return "http://fixture.example.com:" + std::to_string(port) + "/feed.xml";
  }
  // The address rules are the one thing that varies between calls with the same address. They are
  // passed by reference, so the hooks that own them have to live through the call.
  Result<rss::FeedFetchResult> fetch(const std::string& address, const url::AddressPolicy& policy) {
    return rss::fetch_feed(address, "", "", true, rss::NetworkAccess{resolver_, policy},
                           std::chrono::system_clock::now());
  }
  std::string switch_for(std::uint16_t port) const {
    return "--kavri-test-public-server=127.0.0.1:" + std::to_string(port);
  }

  // port_ and resolver_ stand before server_, so they exist before the server starts and are
  // destroyed after it has gone; the handler reads port_ in between.
  std::atomic<std::uint16_t> port_{0};
  url::testing::FakeResolver resolver_;
  LoopbackHttpServer server_;
};

TEST_F(FixtureServerFetch, TheReleaseRulesRefuseTheServerAndTheSwitchAdmitsIt) {
  RunHooks release;  // what run() asks when the release entry hands it no hooks
  const std::uint16_t port = server_.port();

  auto refused = fetch(literal_url(port), release.address_policy());
  ASSERT_FALSE(refused);
  // A literal address is refused with one message and a name with another, so the pair shows that
  // both ways in are closed.
  EXPECT_EQ(refused.error().message, url::kLocalAddressMessage);
  auto refused_by_name = fetch(named_url(port), release.address_policy());
  ASSERT_FALSE(refused_by_name);
  EXPECT_EQ(refused_by_name.error().message, url::kBlockedLookupMessage);

  char program[] = "kavri";
  std::string argument = switch_for(port);
  // argv points into program and argument, so both stay alive and unchanged next to doors.
  char* argv[] = {program, argument.data()};
  TestDoors doors(2, argv);
  // Comes before address_policy() is asked: start-up runs this step first, and a malformed switch
  // is reported here.
  ASSERT_TRUE(doors.before_setup());
  auto fetched = fetch(literal_url(port), doors.address_policy());
  ASSERT_TRUE(fetched) << fetched.error().message;
  EXPECT_EQ(fetched->title, "Loopback");
  ASSERT_EQ(fetched->items.size(), 1u);
  EXPECT_EQ(fetched->items[0].url, literal_url(port, "/one"));
  EXPECT_EQ(fetched->items[0].image_url, literal_url(port, "/one.png"));
  // This fetch starts at the page and is two requests: the page itself, then the feed it names.
  auto discovered = fetch(literal_url(port, "/site"), doors.address_policy());
  ASSERT_TRUE(discovered) << discovered.error().message;
  EXPECT_EQ(discovered->feed_url, literal_url(port));
  auto fetched_by_name = fetch(named_url(port), doors.address_policy());
  ASSERT_TRUE(fetched_by_name) << fetched_by_name.error().message;
  // One request for the literal feed address, two for the page and its feed, and one by name make
  // four. The two refused fetches add none, so they were stopped before reaching the server.
  EXPECT_EQ(server_.requests().size(), 4u);
}

TEST_F(FixtureServerFetch, TheSwitchForAnotherPortLeavesTheServerRefused) {
  const std::uint16_t port = server_.port();
  char program[] = "kavri";
  // The neighbouring port: one higher, except at 65535, where 65536 would be no port and the
  // switch itself would be rejected.
  std::string argument = switch_for(port == 65535 ? port - 1 : port + 1);
  char* argv[] = {program, argument.data()};
  TestDoors doors(2, argv);
  ASSERT_TRUE(doors.before_setup());

  auto literal = fetch(literal_url(port), doors.address_policy());
  ASSERT_FALSE(literal);
  EXPECT_EQ(literal.error().message, url::kLocalAddressMessage);
  auto named = fetch(named_url(port), doors.address_policy());
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().message, url::kBlockedLookupMessage);
  // Nothing arrived at the server, so the refusal comes ahead of the request and not from its
  // answer.
  EXPECT_TRUE(server_.requests().empty());
}

TEST(TestDoorsSwitches, AMalformedServerStopsStartUpAndNoSwitchKeepsThePublicRules) {
  char program[] = "kavri";
  char bad[] = "--kavri-test-public-server=192.0.2.1:80";
  char* with_bad[] = {program, bad};
  TestDoors refused(2, with_bad);
  // The constructor takes the bad switch without complaint; the failure comes out of
  // before_setup(), which can hand back an error to stop start-up.
  auto setup = refused.before_setup();
  ASSERT_FALSE(setup);
  EXPECT_NE(setup.error().message.find("not a loopback address"), std::string::npos);

  char* none[] = {program};
  TestDoors plain(1, none);
  // Compares addresses, not contents: without the switch the hooks hand out the very same rules
  // object that url::public_address_policy() returns.
  EXPECT_EQ(&plain.address_policy(), &url::public_address_policy());
}

}  // namespace
}  // namespace kavri::app
