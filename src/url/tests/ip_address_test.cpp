#include "url/ip_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kavri::url {
namespace {

TEST(IpAddress, ParsesOnlyThePlainLiteralForms) {
  struct Case {
    const char* text;
    const char* expected;  // the serialization, or nullptr when TEXT is no literal
  };
  const Case cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"127.1", nullptr},
      {"0x7f.0.0.1", nullptr},
      {"0177.0.0.1", nullptr},
      {"01.2.3.4", nullptr},
      {"256.0.0.1", nullptr},
      {"1.2.3.4.", nullptr},
      {"1.2.3", nullptr},
      {"1.2.3.4.5", nullptr},
      {"2130706433", nullptr},
      {" 1.2.3.4", nullptr},
      {"::", "::"},
      {"::1", "::1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"0:0:1:0:0:0:1:0", "0:0:1::1:0"},
      {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
      {"::ffff:127.0.0.2", "::ffff:7f00:2"},
      {"::ffff:127.00.0.2", nullptr},
      {"1::2::3", nullptr},
      {"12345::", nullptr},
      {"fe80::1%eth0", nullptr},
      {"[::1]", nullptr},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {":1::", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto address = IpAddress::parse_literal(c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(address) << c.text << " gave " << address->to_string();
    } else {
      ASSERT_TRUE(address) << c.text;
      EXPECT_EQ(address->to_string(), c.expected) << c.text;
    }
  }
}

TEST(SocketAddress, OrdersIpv4FirstThenByAddressThenPort) {
  auto at = [](const char* text, std::uint16_t port) {
    return SocketAddress{*IpAddress::parse_literal(text), port};
  };
  std::vector<SocketAddress> addresses = {at("::1", 1),           at("203.0.113.9", 80),
                                          at("203.0.113.10", 80), at("203.0.113.9", 79),
                                          at("2001:db8::1", 1),   at("::ffff:1.2.3.4", 1)};
  std::sort(addresses.begin(), addresses.end());
  std::vector<std::string> texts;
  for (const auto& a : addresses) texts.push_back(a.to_string());
  EXPECT_EQ(texts, (std::vector<std::string>{"203.0.113.9:79", "203.0.113.9:80", "203.0.113.10:80",
                                             "[::1]:1", "[::ffff:102:304]:1", "[2001:db8::1]:1"}));
}

TEST(SocketAddress, RoundTripsThroughTheSystemForm) {
  for (const char* text : {"203.0.113.7", "2001:db8::7"}) {
    SocketAddress original{*IpAddress::parse_literal(text), 8443};
    sockaddr_storage storage;
    socklen_t length = original.to_sockaddr(storage);
    auto back = SocketAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&storage), length);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, original);
    // A length too short for the family is no address.
    EXPECT_FALSE(SocketAddress::from_sockaddr(reinterpret_cast<sockaddr*>(&storage), length - 1));
  }
}

}  // namespace
}  // namespace kavri::url
