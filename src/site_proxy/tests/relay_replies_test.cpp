// The replies of a running relay, byte for byte, to what a client sends over a real socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loopback.h"
#include "site_proxy/site_relay.h"
#include "url/testing/fake_resolver.h"

namespace kavri::site_proxy {
namespace {

using namespace testing;

enum class Rules { kPublic, kLoopbackAllowed };

// The table fills the fields by position, so their order matters. LOOKED_UP comes last with a
// default, and a row that leaves it out expects no lookup at all.
struct Row {
  std::string name;
  Rules rules;
  Bytes sent;
  bool end_sending;  // shut down the sending half after SENT
  Bytes answer;      // everything the client receives before the relay closes
  bool relayed;      // the answer is REP 0 and the destination got the connection
  std::vector<std::string> looked_up = {};
};

// Both relays share one resolver, so its list of asked names grows from row to row. The relays are
// declared last because they are built from the resolver and the policy, and members are
// constructed in declaration order.
class RelayReplies : public ::testing::Test {
 protected:
  RelayReplies() {
    resolver_.answer("loopback.example", {"127.0.0.2"});
    resolver_.answer("nothing.example", {});
    resolver_.fail("broken.example", "Name or service not known");
    resolver_.answer("site.example", {"127.0.0.1"});
    // 249 letters and ".com" make 253 bytes, the longest name accepted: the table has a length of
    // 254 refused.
    resolver_.answer(std::string(249, 'a') + ".com", {"127.0.0.1"});
  }

  // Runs once for each row, so start() must also succeed on a relay that an earlier row started. A
  // failed start is recorded and the row goes on, with an empty address in place of the missing
  // one.
  std::uint16_t port_of(Rules rules) {
    auto address = (rules == Rules::kPublic ? public_relay_ : loopback_relay_).start();
    EXPECT_TRUE(address.ok());
    return relay_port(address.ok() ? *address : std::string());
  }

  url::testing::FakeResolver resolver_;
  url::testing::LoopbackAllowingPolicy loopback_policy_;
  SiteRelay public_relay_{url::public_address_policy(), resolver_};
  SiteRelay loopback_relay_{loopback_policy_, resolver_};
};

TEST_F(RelayReplies, AnswerEveryRequestAsTheTableSays) {
  LoopbackServer destination("127.0.0.1");
  LoopbackServer destination_v6("::1");
  ASSERT_TRUE(destination.listening());
  const std::uint16_t port = destination.port();
  // A port where nothing listens, held so that no other test's server can take it.
  const RefusingPort refusing("127.0.0.1");
  // Port 0 would be answered with REP 1 and not with the REP 4 that the "nothing listens" row
  // expects.
  ASSERT_NE(refusing.port(), 0);
  const std::uint16_t closed_port = refusing.port();

  const Bytes hello = greeting();
  // Called with 0 too, for the rows that end in a connection.
  const auto refusal = chosen_then_reply;
  const std::string longest = std::string(249, 'a') + ".com";
  // Most inputs stop at the byte that settles the answer while the client keeps its sending half
  // open, so a relay that waited for more would not answer. For example, {5, 17} is closed without
  // the 17 methods being sent, and a name length of 254 gets REP 8 before any byte of the name.
  // The rows that are cut short set END_SENDING instead, so that the relay sees the input end in
  // the middle of a part.
  const std::vector<Row> rows = {
      // Greeting and method choice.
      {"greeting with no methods", Rules::kPublic, bytes({5, 0}), false, {}, false},
      {"greeting with 17 methods", Rules::kPublic, bytes({5, 17}), false, {}, false},
      {"greeting of version 4", Rules::kPublic, bytes({4, 1}), false, {}, false},
      {"greeting cut short", Rules::kPublic, bytes({5}), true, {}, false},
      {"only method 2 offered", Rules::kPublic, bytes({5, 1, 2}), false, bytes({5, 0xFF}), false},
      // Request head: REP 7.
      {"bind", Rules::kPublic, hello + bytes({5, 2, 0, 1}), false, refusal(7), false},
      {"udp associate", Rules::kPublic, hello + bytes({5, 3, 0, 1}), false, refusal(7), false},
      {"reserved byte 1", Rules::kPublic, hello + bytes({5, 1, 1, 1}), false, refusal(7), false},
      {"request of version 4", Rules::kPublic, hello + bytes({4, 1, 0, 1}), false, refusal(7),
       false},
      {"request head cut short", Rules::kPublic, hello + bytes({5, 1}), true, bytes({5, 0}), false},
      // Address: REP 8.
      {"address type 5", Rules::kPublic, hello + bytes({5, 1, 0, 5}), false, refusal(8), false},
      {"name length 0", Rules::kPublic, hello + bytes({5, 1, 0, 3, 0}), false, refusal(8), false},
      {"name length 254", Rules::kPublic, hello + bytes({5, 1, 0, 3, 254}), false, refusal(8),
       false},
      {"name length 255", Rules::kPublic, hello + bytes({5, 1, 0, 3, 255}), false, refusal(8),
       false},
      {"name not UTF-8", Rules::kPublic, hello + bytes({5, 1, 0, 3, 2, 0xC3, 0x28}), false,
       refusal(8), false},
      {"IPv4 address cut short", Rules::kPublic, hello + bytes({5, 1, 0, 1, 127, 0}), true,
       refusal(8), false},
      {"name cut short", Rules::kPublic, hello + bytes({5, 1, 0, 3, 9, 'a', 'b'}), true, refusal(8),
       false},
      // Port: REP 1, tested before the host; a cut-short port gets no reply.
      {"port 0 of a refused host", Rules::kPublic, hello + connect_name("localhost", 0), false,
       refusal(1), false},
      {"port cut short", Rules::kPublic, hello + bytes({5, 1, 0, 1, 127, 0, 0, 1, 0}), true,
       bytes({5, 0}), false},
      // Host rules: REP 2, most of them without any lookup.
      {"localhost", Rules::kPublic, hello + connect_name("localhost", port), false, refusal(2),
       false},
      {"a .local name", Rules::kPublic, hello + connect_name("printer.local", port), false,
       refusal(2), false},
      {"a name without a dot", Rules::kPublic, hello + connect_name("intranet", port), false,
       refusal(2), false},
      {"a loopback IPv4 literal", Rules::kPublic, hello + connect_ipv4("127.0.0.2", port), false,
       refusal(2), false},
      {"a loopback literal sent as a name", Rules::kPublic, hello + connect_name("127.0.0.2", port),
       false, refusal(2), false},
      {"an IPv4-mapped loopback address", Rules::kPublic,
       hello + connect_ipv6("::ffff:127.0.0.2", port), false, refusal(2), false},
      {"the IPv6 loopback address", Rules::kPublic, hello + connect_ipv6("::1", port), false,
       refusal(2), false},
      {"a name whose answer holds a loopback address",
       Rules::kPublic,
       hello + connect_name("loopback.example", port),
       false,
       refusal(2),
       false,
       {"loopback.example"}},
      {"a name that resolves to nothing",
       Rules::kPublic,
       hello + connect_name("nothing.example", port),
       false,
       refusal(2),
       false,
       {"nothing.example"}},
      {"a name that fails to resolve",
       Rules::kPublic,
       hello + connect_name("broken.example", port),
       false,
       refusal(2),
       false,
       {"broken.example"}},
      // Connection attempts: REP 4 when none is made, REP 0 and the relay otherwise.
      {"nothing listens", Rules::kLoopbackAllowed, hello + connect_ipv4("127.0.0.1", closed_port),
       false, refusal(4), false},
      {"an IPv4 literal is tried without a lookup", Rules::kLoopbackAllowed,
       hello + connect_ipv4("127.0.0.1", port), false, refusal(0), true},
      {"a dotted quad sent as a name is a literal", Rules::kLoopbackAllowed,
       hello + connect_name("127.0.0.1", port), false, refusal(0), true},
      {"an IPv6 literal", Rules::kLoopbackAllowed,
       hello + connect_ipv6("::1", destination_v6.port()), false, refusal(0), true},
      {"a name is looked up in lower case without its trailing dot",
       Rules::kLoopbackAllowed,
       hello + connect_name("Site.Example.", port),
       false,
       refusal(0),
       true,
       {"site.example"}},
      {"a name of 253 bytes",
       Rules::kLoopbackAllowed,
       hello + connect_name(longest, port),
       false,
       refusal(0),
       true,
       {longest}},
      {"no authentication among other methods", Rules::kLoopbackAllowed,
       bytes({5, 3, 2, 1, 0}) + connect_ipv4("127.0.0.1", port), false, refusal(0), true},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The resolver and the servers count over the whole test, so each row notes where it starts
    // and checks only what it adds.
    const std::size_t asked_before = resolver_.asked().size();
    const std::size_t accepted_before = destination.accepted() + destination_v6.accepted();

    auto client = Connection::open("127.0.0.1", port_of(row.rules));
    ASSERT_TRUE(client);
    // Greeting and request are sent before any reply is read, so the relay may find both waiting
    // and must still take them one after the other.
    ASSERT_TRUE(client->send(row.sent));
    if (row.end_sending) client->shut_down_sending();
    // A relayed connection stays open after the reply, so the client reads exactly the expected
    // number of bytes; reading to the end would wait for a close.
    if (row.relayed) {
      EXPECT_EQ(printable(client->read_exactly(row.answer.size())), printable(row.answer));
      EXPECT_TRUE(client->send(text_bytes("ping")));
      // Getting "ping" back shows that bytes pass in both directions, and that the destination has
      // accepted the connection before the count below is read.
      EXPECT_EQ(client->read_exactly(4), text_bytes("ping"));
      EXPECT_EQ(destination.accepted() + destination_v6.accepted(), accepted_before + 1);
    } else {
      // Reading to the end also checks that the relay closes the connection and sends nothing
      // after the answer. An empty answer means a close without a single byte.
      EXPECT_EQ(printable(client->read_to_end()), printable(row.answer));
    }
    std::vector<std::string> asked = resolver_.asked();
    // Drops the names asked for by earlier rows. With three names before this row and four now,
    // only the fourth is compared, and a name looked up twice would fail the row.
    asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(asked_before));
    EXPECT_EQ(asked, row.looked_up);
  }
}

}  // namespace
}  // namespace kavri::site_proxy
