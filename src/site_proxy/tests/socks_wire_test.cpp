/*
 * Tests the SOCKS request reader and the choice of relay addresses purely in memory, without
 * sockets or lookups. run() stands in for the connection: it hands a fresh reader exactly the
 * bytes it asks for and gathers what it would send, until the reader decides or the input ends.
 * The tables compare that outcome with the expected bytes and destination. The later tests take
 * over where the reader stops, checking how a host is normalised or refused and how resolved
 * addresses become an ordered list of candidates under a policy.
 */
#include "site_proxy/socks_wire.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "site_proxy/relay_candidates.h"
#include "url/testing/fake_resolver.h"

namespace kavri::site_proxy {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = SocksRequestReader::Step::Kind;

// Takes ints so that decimal, hex and character values can be mixed in one list without narrowing
// errors. The cast keeps the low eight bits, so values belong in 0 to 255.
Bytes of(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds a connect request by name, to follow a greeting. The length byte counts bytes, not
// letters: "пример.рф" has 9 characters but a length of 17. PORT is given as two bytes, the high
// one first.
Bytes name_request(const std::string& name, std::initializer_list<int> port) {
  return of({5, 1, 0, 3, static_cast<int>(name.size())}) + Bytes(name.begin(), name.end()) +
         of(port);
}

// What the reader makes of INPUT when it is given exactly the parts it asks for.
struct Outcome {
  Kind kind = Kind::kReadMore;  // kReadMore: the input ran out first
  Bytes sent;                   // every byte the reader asked to send, refusal reply included
  std::string host;
  std::uint16_t port = 0;
  std::size_t consumed = 0;
  // Set only when the input ran out; it is also empty then if the reader wants no reply sent.
  std::optional<SocksReply> on_read_failure;
};

// The reader is asked again for its wanted size after each step, as every part decides how much
// comes next.
Outcome run(const Bytes& input) {
  SocksRequestReader reader;
  Outcome outcome;
  for (;;) {
    const std::size_t wanted = reader.wanted();
    // Tested before feeding, so the reader never sees part of what it asked for, and the leftover
    // bytes are not counted as consumed. This is where a real connection would report a failed
    // read.
    if (outcome.consumed + wanted > input.size()) {
      outcome.on_read_failure = reader.reply_on_read_failure();
      return outcome;
    }
    auto step = reader.feed(std::span(input.data() + outcome.consumed, wanted));
    outcome.consumed += wanted;
    // Gathered at each step, because the method choice {5, 0} goes out before the step that
    // settles the request.
    outcome.sent.insert(outcome.sent.end(), step.send.begin(), step.send.end());
    // A refusal carries only its code, so the ten reply bytes are added here to make SENT
    // complete.
    if (step.kind == Kind::kRefuse) {
      auto reply = reply_bytes(step.reply);
      outcome.sent.insert(outcome.sent.end(), reply.begin(), reply.end());
    }
    if (step.kind != Kind::kReadMore) {
      outcome.kind = step.kind;
      outcome.host = reader.destination().host;
      outcome.port = reader.destination().port;
      return outcome;
    }
  }
}

// The accepted method choice followed by the ten-byte reply: refusal(7) is 5, 0, then 5, 7, 0, 1
// and six zeros.
Bytes refusal(int rep) { return of({5, 0, 5, rep, 0, 1, 0, 0, 0, 0, 0, 0}); }

struct Case {
  const char* name;
  Bytes input;
  Kind kind;
  Bytes sent;
  std::string host = {};
  std::uint16_t port = 0;
};

// Several rows fix the order of the checks: a wrong command wins over a wrong address type, and
// port 0 over a forbidden host. The row of 16 methods has 0 in last place, so its REP 7 for the
// bind that follows shows that the whole list was read. Ports are high byte first: 0x1F, 0x90 is
// 31 * 256 + 144 = 8080.
TEST(SocksRequestReader, AnswersEveryPartOfTheNegotiation) {
  const Bytes hello = of({5, 1, 0});
  const std::string longest(253, 'a');
  const Case cases[] = {
      {"version 4 greeting", of({4, 1, 0}), Kind::kCloseSilently, {}},
      {"no methods", of({5, 0}), Kind::kCloseSilently, {}},
      {"17 methods", of({5, 17}) + Bytes(17, 0), Kind::kCloseSilently, {}},
      {"only method 2", of({5, 1, 2}), Kind::kSendAndClose, of({5, 0xFF})},
      {"16 methods with 0 last", of({5, 16}) + Bytes(15, 2) + of({0}) + of({5, 2, 0, 1}),
       Kind::kRefuse, refusal(7)},
      {"bind", hello + of({5, 2, 0, 1}), Kind::kRefuse, refusal(7)},
      {"udp associate", hello + of({5, 3, 0, 1}), Kind::kRefuse, refusal(7)},
      {"reserved byte 1", hello + of({5, 1, 1, 1}), Kind::kRefuse, refusal(7)},
      {"request version 4", hello + of({4, 1, 0, 1}), Kind::kRefuse, refusal(7)},
      {"wrong command before wrong type", hello + of({5, 2, 0, 9}), Kind::kRefuse, refusal(7)},
      {"address type 5", hello + of({5, 1, 0, 5}), Kind::kRefuse, refusal(8)},
      {"name length 0", hello + of({5, 1, 0, 3, 0}), Kind::kRefuse, refusal(8)},
      {"name length 254", hello + of({5, 1, 0, 3, 254}), Kind::kRefuse, refusal(8)},
      {"name length 255", hello + of({5, 1, 0, 3, 255}), Kind::kRefuse, refusal(8)},
      {"name not UTF-8", hello + of({5, 1, 0, 3, 2, 0xC3, 0x28, 0, 80}), Kind::kRefuse, refusal(8)},
      {"port 0 before any host check", hello + name_request("localhost", {0, 0}), Kind::kRefuse,
       refusal(1)},
      {"IPv4", hello + of({5, 1, 0, 1, 203, 0, 113, 7, 0x1F, 0x90}), Kind::kDestinationReady,
       of({5, 0}), "203.0.113.7", 8080},
      {"IPv6 in its compressed form",
       hello + of({5, 1, 0, 4, 0x20, 0x01, 0x0d, 0xb8}) + Bytes(11, 0) + of({1, 1, 0xBB}),
       Kind::kDestinationReady, of({5, 0}), "2001:db8::1", 443},
      {"IPv4-mapped IPv6",
       hello + of({5, 1, 0, 4}) + Bytes(10, 0) + of({0xFF, 0xFF, 127, 0, 0, 2, 0, 80}),
       Kind::kDestinationReady, of({5, 0}), "::ffff:7f00:2", 80},
      {"name kept as sent", hello + name_request("Site.Example.", {0, 80}), Kind::kDestinationReady,
       of({5, 0}), "Site.Example.", 80},
      {"name of 253 bytes", hello + name_request(longest, {0xFF, 0xFF}), Kind::kDestinationReady,
       of({5, 0}), longest, 65535},
      {"non-ASCII UTF-8 name", hello + name_request("пример.рф", {0, 80}), Kind::kDestinationReady,
       of({5, 0}), "пример.рф", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run(c.input);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.sent, c.sent);
    if (c.kind == Kind::kDestinationReady) {
      EXPECT_EQ(outcome.host, c.host);
      EXPECT_EQ(outcome.port, c.port);
      // Not one byte past the port: what follows belongs to the destination.
      EXPECT_EQ(outcome.consumed, c.input.size());
    }
  }
}

// The request is 3 + 5 + 11 + 2 = 21 bytes, and 4 more follow. Consuming 21 of the 25 leaves the
// client's early data to be passed on to the destination.
TEST(SocksRequestReader, NeverAsksForBytesBeyondTheRequest) {
  const Bytes request = of({5, 1, 0}) + name_request("example.com", {0, 80});
  const Bytes early = of({'G', 'E', 'T', ' '});
  Outcome outcome = run(request + early);
  EXPECT_EQ(outcome.kind, Kind::kDestinationReady);
  EXPECT_EQ(outcome.consumed, request.size());
}

// A reply is due from the moment the address type is known until the address is complete. Before
// that, and once only the port is missing, the answer is empty.
TEST(SocksRequestReader, ACutShortAddressIsAnsweredOnlyWhileTheAddressIsRead) {
  struct Cut {
    const char* name;
    Bytes input;
    std::optional<SocksReply> reply;
  };
  const Bytes hello = of({5, 1, 0});
  const Cut cuts[] = {
      {"nothing", {}, std::nullopt},
      {"half a greeting", of({5}), std::nullopt},
      {"methods", of({5, 2, 0}), std::nullopt},
      {"request head", hello + of({5, 1, 0}), std::nullopt},
      {"IPv4 address", hello + of({5, 1, 0, 1, 127, 0}), SocksReply::kAddressTypeNotSupported},
      {"IPv6 address", hello + of({5, 1, 0, 4, 0, 0}), SocksReply::kAddressTypeNotSupported},
      {"name length", hello + of({5, 1, 0, 3}), SocksReply::kAddressTypeNotSupported},
      {"name", hello + of({5, 1, 0, 3, 5, 'a', 'b'}), SocksReply::kAddressTypeNotSupported},
      {"port", hello + of({5, 1, 0, 1, 127, 0, 0, 1, 0}), std::nullopt},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    Outcome outcome = run(cut.input);
    // Guards the row itself: the input must have run out, not been refused earlier.
    EXPECT_EQ(outcome.kind, Kind::kReadMore);
    EXPECT_EQ(outcome.on_read_failure, cut.reply);
  }
}

// The second byte is the reply code; the fourth marks an IPv4 address, whose four bytes and two
// port bytes stay zero.
TEST(SocksReply, IsAlwaysTenBytesWithoutABoundAddress) {
  EXPECT_EQ(reply_bytes(SocksReply::kHostUnreachable),
            (std::array<std::uint8_t, 10>{5, 4, 0, 1, 0, 0, 0, 0, 0, 0}));
}

// Each text must be a valid address literal, since the parsed value is used without a check.
std::vector<url::IpAddress> addresses(std::initializer_list<const char*> texts) {
  std::vector<url::IpAddress> out;
  for (const char* text : texts) out.push_back(*url::IpAddress::parse_literal(text));
  return out;
}

// The text form holds address and port, so one comparison covers both along with the order.
std::vector<std::string> texts(const std::vector<url::SocketAddress>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(c.to_string());
  return out;
}

// Six addresses go in and four come out: each family has one repeat, and the IPv6 addresses follow
// although one of them was given first.
TEST(RelayCandidates, SortsIpv4FirstByValueAndDropsRepeats) {
  auto candidates = checked_candidates(addresses({"2001:db8::2", "203.0.113.9", "2001:db8::1",
                                                  "198.51.100.7", "203.0.113.9", "2001:db8::1"}),
                                       443, url::public_address_policy());
  ASSERT_TRUE(candidates);
  EXPECT_EQ(texts(*candidates),
            (std::vector<std::string>{"198.51.100.7:443", "203.0.113.9:443", "[2001:db8::1]:443",
                                      "[2001:db8::2]:443"}));
}

TEST(RelayCandidates, OneLocalAddressOrNoneAtAllRefusesTheName) {
  const auto& policy = url::public_address_policy();
  EXPECT_FALSE(checked_candidates(addresses({"203.0.113.9", "127.0.0.2"}), 80, policy));
  EXPECT_FALSE(checked_candidates(addresses({"2001:db8::1", "::ffff:127.0.0.2"}), 80, policy));
  EXPECT_FALSE(checked_candidates({}, 80, policy));
  url::testing::LoopbackAllowingPolicy loopback;
  EXPECT_TRUE(checked_candidates(addresses({"203.0.113.9", "127.0.0.2"}), 80, loopback));
}

TEST(RelayCandidates, HostsAreNormalisedAndLiteralsTakenAsTheyAre) {
  const auto& policy = url::public_address_policy();
  EXPECT_EQ(checked_host("Site.Example.", policy), "site.example");
  EXPECT_FALSE(checked_host("localhost", policy));
  EXPECT_FALSE(checked_host("printer.local", policy));
  EXPECT_FALSE(checked_host("intranet", policy));
  EXPECT_FALSE(checked_host("127.0.0.2", policy));
  EXPECT_FALSE(checked_host("::ffff:7f00:2", policy));
  auto literal = literal_candidate("203.0.113.7", 8080);
  ASSERT_TRUE(literal);
  EXPECT_EQ(literal->to_string(), "203.0.113.7:8080");
  EXPECT_FALSE(literal_candidate("example.com", 80));
}

}  // namespace
}  // namespace kavri::site_proxy
