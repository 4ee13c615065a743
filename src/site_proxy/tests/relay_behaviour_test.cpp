// The relay's behaviour over real loopback sockets: starting once, the bound of 32 connections,
// the order of connection attempts, half-close, the client's first bytes after its request and
// the time limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "site_proxy/site_proxy.h"
#include "site_proxy/site_relay.h"
#include "url/testing/fake_resolver.h"

namespace kavri::site_proxy {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::uint16_t started(SiteRelay& relay) {
  auto address = relay.start();
  EXPECT_TRUE(address.ok());
  return address.ok() ? relay_port(*address) : 0;
}

TEST(SiteRelayStart, ConcurrentStartsBindOneListenerAndShareItsAddress) {
  url::testing::FakeResolver resolver;
  url::testing::LoopbackAllowingPolicy policy;
  SiteRelay relay(policy, resolver);
  constexpr int kStarters = 8;
  std::barrier gate(kStarters);
  std::vector<std::string> addresses(kStarters);
  std::vector<std::thread> starters;
  for (int i = 0; i < kStarters; ++i) {
    starters.emplace_back([&, i] {
      gate.arrive_and_wait();
      auto address = relay.start();
      if (address.ok()) addresses[i] = *address;
    });
  }
  for (auto& starter : starters) starter.join();
  ASSERT_NE(relay_port(addresses[0]), 0) << addresses[0];
  for (const auto& address : addresses) EXPECT_EQ(address, addresses[0]);
  EXPECT_EQ(*relay.start(), addresses[0]);

  auto answer = get_site_proxy_url(relay);
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(*answer, "\"" + addresses[0] + "\"");

  auto client = Connection::open("127.0.0.1", relay_port(addresses[0]));
  ASSERT_TRUE(client);
  client->send(greeting());
  EXPECT_EQ(client->read_exactly(2), bytes({5, 0}));
}

TEST(SiteRelayStart, TheApplicationRelayRefusesLocalDestinations) {
  ApplicationRelay application(url::public_address_policy());
  auto address = application.relay().start();
  ASSERT_TRUE(address.ok()) << address.error().message;
  EXPECT_EQ(*get_site_proxy_url(application.relay()), "\"" + *address + "\"");
  EXPECT_EQ(*application.relay().start(), *address);

  LoopbackServer destination("127.0.0.1");
  // Neither needs the system resolver: both are refused by their text.
  for (const Bytes& request : {connect_ipv4("127.0.0.1", destination.port()),
                               connect_name("localhost", destination.port())}) {
    auto client = Connection::open("127.0.0.1", relay_port(*address));
    ASSERT_TRUE(client);
    client->send(greeting() + request);
    EXPECT_EQ(client->read_to_end(), chosen_then_reply(2));
  }
  EXPECT_EQ(destination.accepted(), 0u);
}

class RelayConnections : public ::testing::Test {
 protected:
  std::uint16_t relay_port_for(RelayLimits limits = {}) {
    relay_ = std::make_unique<SiteRelay>(policy_, resolver_, limits);
    return started(*relay_);
  }

  url::testing::FakeResolver resolver_;
  url::testing::LoopbackAllowingPolicy policy_;
  std::unique_ptr<SiteRelay> relay_;
};

TEST_F(RelayConnections, TheThirtyThirdConnectionIsClosedAtOnceAndTheOthersGoOn) {
  LoopbackServer destination("127.0.0.1");
  const std::uint16_t port = relay_port_for();
  std::vector<Connection> held;
  for (int i = 0; i < 32; ++i) {
    auto client = Connection::open("127.0.0.1", port);
    ASSERT_TRUE(client);
    client->send(greeting());
    ASSERT_EQ(client->read_exactly(2), bytes({5, 0})) << "connection " << i;
    held.push_back(std::move(*client));
  }

  auto extra = Connection::open("127.0.0.1", port);
  ASSERT_TRUE(extra);
  EXPECT_EQ(printable(extra->read_to_end()), printable({}));

  // The 32 served ones are unaffected.
  held[0].send(connect_ipv4("127.0.0.1", destination.port()));
  EXPECT_EQ(held[0].read_exactly(10), reply(0));
  held[0].send(text_bytes("still here"));
  EXPECT_EQ(held[0].read_exactly(10), text_bytes("still here"));

  // A connection that ends gives its permit back.
  held[31].close();
  bool served = false;
  for (int attempt = 0; attempt < 200 && !served; ++attempt) {
    auto next = Connection::open("127.0.0.1", port);
    ASSERT_TRUE(next);
    next->send(greeting());
    served = next->read_exactly(2) == bytes({5, 0});
    if (!served) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(served);
}

TEST_F(RelayConnections, BytesSentRightAfterTheRequestReachTheDestination) {
  LoopbackServer destination("127.0.0.1");
  const std::uint16_t port = relay_port_for();
  auto client = Connection::open("127.0.0.1", port);
  ASSERT_TRUE(client);
  const Bytes early = text_bytes("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
  // One write: greeting, request and the first bytes for the destination, before any reply.
  client->send(greeting() + connect_ipv4("127.0.0.1", destination.port()) + early);
  EXPECT_EQ(client->read_exactly(12), chosen_then_reply(0));
  EXPECT_EQ(client->read_exactly(early.size()), early);
}

TEST_F(RelayConnections, LargeTransfersArriveWholeInBothDirections) {
  LoopbackServer destination("127.0.0.1");
  auto client = open_through(relay_port_for(), connect_ipv4("127.0.0.1", destination.port()));
  ASSERT_TRUE(client);
  Bytes payload(3 * 1024 * 1024 + 123);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31);
  std::thread sender([&] {
    client->send(payload);
    client->shut_down_sending();
  });
  Bytes echoed = client->read_to_end();
  sender.join();
  EXPECT_EQ(echoed.size(), payload.size());
  EXPECT_TRUE(echoed == payload);
}

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
  return out;
}

// The relay reads ahead of the request; whatever it took past the request must reach the
// destination before the bytes still queued behind it, however the client cuts its writes.
TEST_F(RelayConnections, TheFirstBytesArriveWholeAndInOrderHoweverTheRequestIsCut) {
  LoopbackServer destination("127.0.0.1");
  resolver_.answer("cut.example", {"127.0.0.1"});
  const std::uint16_t port = relay_port_for();
  struct Case {
    const char* name;
    Bytes request;
    Bytes first;
    std::size_t piece;  // the size of each write; 0: everything in one write
    bool end_after;     // the client ends its side right after its first bytes
  };
  const Case cases[] = {
      {"one write, first bytes past the read-ahead", connect_ipv4("127.0.0.1", destination.port()),
       pattern(3000, 4), 0, false},
      {"one write, then the end", connect_ipv4("127.0.0.1", destination.port()), pattern(700, 5), 0,
       true},
      {"a byte per write", connect_name("cut.example", destination.port()),
       text_bytes("GET / HTTP/1.1\r\nHost: cut.example\r\n\r\n"), 1, false},
      {"three bytes per write, then the end", connect_ipv4("127.0.0.1", destination.port()),
       pattern(40, 6), 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Connection::open("127.0.0.1", port);
    ASSERT_TRUE(client);
    const Bytes all = greeting() + c.request + c.first;
    const std::size_t piece = c.piece == 0 ? all.size() : c.piece;
    for (std::size_t at = 0; at < all.size(); at += piece) {
      const std::size_t n = std::min(piece, all.size() - at);
      ASSERT_TRUE(client->send(Bytes(all.begin() + at, all.begin() + at + n)));
    }
    if (c.end_after) client->shut_down_sending();
    EXPECT_EQ(client->read_exactly(12), chosen_then_reply(0));
    EXPECT_TRUE(client->read_exactly(c.first.size()) == c.first);
    // Nothing more, and the echo ends once the destination has seen the client's end.
    if (c.end_after) {
      EXPECT_EQ(printable(client->read_to_end()), printable({}));
    }
  }
}

// Small messages go through the relay's small buffer; bulk ones through its large one.
TEST_F(RelayConnections, WhenTheDestinationEndsFirstTheClientCanStillSend) {
  const std::uint16_t port = relay_port_for();
  for (std::size_t size : {std::size_t{4}, std::size_t{2} << 20}) {
    SCOPED_TRACE(size);
    const Bytes page = pattern(size, 1);
    const Bytes late = pattern(size, 2);
    std::mutex mutex;
    std::condition_variable done;
    Bytes received;
    bool finished = false;
    LoopbackServer destination("127.0.0.1", 0, [&](Connection& c) {
      c.send(page);
      c.shut_down_sending();
      Bytes rest = c.read_to_end();
      std::lock_guard lock(mutex);
      received = rest;
      finished = true;
      done.notify_all();
    });
    auto client = open_through(port, connect_ipv4("127.0.0.1", destination.port()));
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->read_to_end() == page);  // the relay passed the end on
    EXPECT_TRUE(client->send(late));
    client->shut_down_sending();
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return finished; }));
    EXPECT_TRUE(received == late);
  }
}

TEST_F(RelayConnections, WhenTheClientEndsFirstItStillGetsTheAnswer) {
  LoopbackServer destination("127.0.0.1", 0, [](Connection& c) {
    Bytes request = c.read_to_end();
    c.send(text_bytes("answer to ") + request);
  });
  auto client = open_through(relay_port_for(), connect_ipv4("127.0.0.1", destination.port()));
  ASSERT_TRUE(client);
  client->send(text_bytes("question"));
  client->shut_down_sending();
  EXPECT_EQ(client->read_to_end(), text_bytes("answer to question"));
}

// Listeners on several loopback addresses that share one port, so that one name can resolve to
// all of them, and addresses where that port is held bound without listening, so refused.
struct SharedPortServers {
  explicit SharedPortServers(const std::vector<std::string>& listening,
                             const std::vector<std::string>& refusing = {}) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      servers.clear();
      refusals.clear();
      port = LoopbackServer("127.0.0.1", 0, {}, 1, false).port();
      bool all = port != 0;
      for (const auto& address : listening) {
        servers.push_back(std::make_unique<LoopbackServer>(address, port));
        all = all && servers.back()->listening();
      }
      for (const auto& address : refusing) {
        refusals.emplace_back(address, port);
        all = all && refusals.back().port() == port;
      }
      if (all) return;
    }
    ADD_FAILURE() << "no port free on every address";
  }
  std::vector<std::unique_ptr<LoopbackServer>> servers;
  std::vector<RefusingPort> refusals;
  std::uint16_t port = 0;
};

TEST_F(RelayConnections, CandidatesAreTriedIpv4FirstInAscendingOrder) {
  // 127.0.0.2 refuses, so the next in order, 127.0.0.3, gets the connection and ::1 none.
  SharedPortServers servers({"127.0.0.3", "::1"}, {"127.0.0.2"});
  resolver_.answer("many.example", {"::1", "127.0.0.3", "127.0.0.2", "127.0.0.3"});
  auto client = open_through(relay_port_for(), connect_name("many.example", servers.port));
  ASSERT_TRUE(client);
  client->send(text_bytes("x"));
  EXPECT_EQ(client->read_exactly(1), text_bytes("x"));
  EXPECT_EQ(servers.servers[0]->accepted(), 1u);
  EXPECT_EQ(servers.servers[1]->accepted(), 0u);

  SharedPortServers first_listens({"127.0.0.2", "127.0.0.3", "::1"});
  resolver_.answer("many.example", {"::1", "127.0.0.3", "127.0.0.2"});
  auto second = open_through(started(*relay_), connect_name("many.example", first_listens.port));
  ASSERT_TRUE(second);
  second->send(text_bytes("y"));
  EXPECT_EQ(second->read_exactly(1), text_bytes("y"));
  EXPECT_EQ(first_listens.servers[0]->accepted(), 1u);
  EXPECT_EQ(first_listens.servers[1]->accepted() + first_listens.servers[2]->accepted(), 0u);
}

TEST_F(RelayConnections, EveryCandidateFailingIsHostUnreachable) {
  SharedPortServers refusing({}, {"127.0.0.2", "127.0.0.3", "::1"});
  resolver_.answer("down.example", {"127.0.0.3", "::1", "127.0.0.2"});
  auto client = Connection::open("127.0.0.1", relay_port_for());
  ASSERT_TRUE(client);
  client->send(greeting() + connect_name("down.example", refusing.port));
  EXPECT_EQ(client->read_to_end(), chosen_then_reply(4));
}

// Public rules, except that 127.0.0.2 stands in for a public site.
class OnePublicLoopbackPolicy final : public url::AddressPolicy {
 public:
  bool is_blocked(const url::IpAddress& address) const override {
    return address != *url::IpAddress::parse_literal("127.0.0.2") && url::is_blocked(address);
  }
};

TEST(RelayRefusal, ANameWithOneLocalAddressIsRefusedWithoutAnyConnection) {
  LoopbackServer site("127.0.0.2");
  url::testing::FakeResolver resolver;
  resolver.answer("mixed.example", {"127.0.0.2", "127.0.0.3"});
  resolver.answer("public.example", {"127.0.0.2"});
  OnePublicLoopbackPolicy policy;
  SiteRelay relay(policy, resolver);
  const std::uint16_t port = started(relay);

  auto client = Connection::open("127.0.0.1", port);
  ASSERT_TRUE(client);
  client->send(greeting() + connect_name("mixed.example", site.port()));
  EXPECT_EQ(client->read_to_end(), chosen_then_reply(2));

  // Connections are accepted in order, so had the relay connected it would have been first.
  auto after = open_through(port, connect_name("public.example", site.port()));
  ASSERT_TRUE(after);
  after->send(text_bytes("z"));
  EXPECT_EQ(after->read_exactly(1), text_bytes("z"));
  EXPECT_EQ(site.accepted(), 1u);
}

// Holds every lookup until told to answer.
class HeldResolver final : public url::Resolver {
 public:
  ~HeldResolver() override { answer_all(); }
  void lookup(std::string, std::uint16_t, Done done) override {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(done));
    asked_.notify_all();
  }
  bool wait_for_lookup() {
    std::unique_lock lock(mutex_);
    return asked_.wait_for(lock, 5s, [&] { return !pending_.empty(); });
  }
  void answer_all() {
    std::vector<Done> pending;
    {
      std::lock_guard lock(mutex_);
      pending.swap(pending_);
    }
    for (auto& done : pending) done(std::vector<url::IpAddress>{url::IpAddress::v4(0x7F000001)});
  }

 private:
  std::mutex mutex_;
  std::condition_variable asked_;
  std::vector<Done> pending_;
};

using RelayTimeLimits = RelayConnections;

TEST_F(RelayTimeLimits, ASlowNegotiationIsClosedWithoutAReply) {
  const std::uint16_t port = relay_port_for({.setup = 300ms});
  // Taken before the connection exists, so the relay's own clock cannot have started earlier.
  const auto begun = Clock::now();
  auto client = Connection::open("127.0.0.1", port);
  ASSERT_TRUE(client);
  client->send(greeting() + bytes({5, 1, 0}));  // the request stops after its head
  EXPECT_EQ(client->read_to_end(), bytes({5, 0}));
  EXPECT_GE(Clock::now() - begun, 300ms);
}

TEST(RelayLookupLimit, ASlowLookupIsClosedWithoutAReplyAndItsLateAnswerIgnored) {
  HeldResolver resolver;
  url::testing::LoopbackAllowingPolicy policy;
  LoopbackServer destination("127.0.0.1");
  auto relay = std::make_unique<SiteRelay>(policy, resolver, RelayLimits{.setup = 300ms});
  auto client = Connection::open("127.0.0.1", started(*relay));
  ASSERT_TRUE(client);
  client->send(greeting() + connect_name("slow.example", destination.port()));
  ASSERT_TRUE(resolver.wait_for_lookup());
  EXPECT_EQ(client->read_to_end(), bytes({5, 0}));
  resolver.answer_all();
  // A lookup still out when the relay goes away is answered into nothing.
  auto second = Connection::open("127.0.0.1", started(*relay));
  ASSERT_TRUE(second);
  second->send(greeting() + connect_name("slow.example", destination.port()));
  ASSERT_TRUE(resolver.wait_for_lookup());
  relay.reset();
  resolver.answer_all();
  EXPECT_EQ(destination.accepted(), 0u);
}

TEST_F(RelayTimeLimits, AnAttemptThatHangsGivesWayToTheNextCandidate) {
  // 127.0.0.2 listens with a full queue and never accepts, so a connect there hangs.
  std::unique_ptr<LoopbackServer> hanging;
  std::unique_ptr<LoopbackServer> answering;
  for (int attempt = 0; attempt < 20 && !answering; ++attempt) {
    hanging = std::make_unique<LoopbackServer>("127.0.0.2", 0, nullptr, 0, false);
    answering = std::make_unique<LoopbackServer>("127.0.0.3", hanging->port());
    if (!answering->listening()) answering.reset();
  }
  ASSERT_TRUE(answering);
  auto filler = Connection::open("127.0.0.2", hanging->port());
  ASSERT_TRUE(filler);

  resolver_.answer("hanging.example", {"127.0.0.3", "127.0.0.2"});
  const std::uint16_t port = relay_port_for({.connect_attempt = 300ms});
  const auto begun = Clock::now();
  auto client = open_through(port, connect_name("hanging.example", hanging->port()));
  ASSERT_TRUE(client);
  EXPECT_GE(Clock::now() - begun, 300ms);
  client->send(text_bytes("through"));
  EXPECT_EQ(client->read_exactly(7), text_bytes("through"));
  EXPECT_EQ(answering->accepted(), 1u);
}

TEST_F(RelayTimeLimits, ARelayStillCarryingDataEndsAtItsLimit) {
  const std::uint16_t port = relay_port_for({.relay = 400ms});
  // Small exchanges go through the relay's small buffer; bulk ones through its large one.
  for (std::size_t size : {std::size_t{4}, std::size_t{256} << 10}) {
    SCOPED_TRACE(size);
    std::atomic<bool> destination_saw_end{false};
    LoopbackServer destination("127.0.0.1", 0, [&](Connection& c) {
      echo(c);
      destination_saw_end = true;
    });
    const Bytes chunk = pattern(size, 3);
    const auto begun = Clock::now();
    auto client = open_through(port, connect_ipv4("127.0.0.1", destination.port()));
    ASSERT_TRUE(client);
    int exchanges = 0;
    while (Clock::now() - begun < 5s) {
      if (!client->send(chunk) || client->read_exactly(size) != chunk) break;
      ++exchanges;
      std::this_thread::sleep_for(20ms);
    }
    // Ended by the relay while data still flowed, not by the loop's own bound.
    EXPECT_GE(Clock::now() - begun, 400ms);
    EXPECT_LT(Clock::now() - begun, 5s);
    EXPECT_GE(exchanges, 1);
    for (int i = 0; i < 250 && !destination_saw_end; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(destination_saw_end);
  }
}

// One timer keeps all three limits: the set-up and attempt limits, once passed, never end the
// relay after them, and the relay's own limit still holds when it runs out after theirs.
TEST_F(RelayTimeLimits, ARelayOutlastingTheEarlierLimitsEndsAtItsOwn) {
  LoopbackServer destination("127.0.0.1");
  const std::uint16_t port =
      relay_port_for({.setup = 300ms, .connect_attempt = 300ms, .relay = 1200ms});
  const auto begun = Clock::now();
  auto client = open_through(port, connect_ipv4("127.0.0.1", destination.port()));
  ASSERT_TRUE(client);
  const Bytes chunk = text_bytes("still");
  Clock::duration last_exchange{};
  while (Clock::now() - begun < 5s) {
    if (!client->send(chunk) || client->read_exactly(chunk.size()) != chunk) break;
    last_exchange = Clock::now() - begun;
    std::this_thread::sleep_for(20ms);
  }
  // Carried data well after set-up and attempt time had both run out, and was ended by the
  // relay's limit, not by the loop's bound.
  EXPECT_GE(last_exchange, 700ms);
  EXPECT_GE(Clock::now() - begun, 1200ms);
  EXPECT_LT(Clock::now() - begun, 5s);
}

}  // namespace
}  // namespace kavri::site_proxy
