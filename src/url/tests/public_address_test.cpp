// The public-address rules. Refused addresses appear only as loopback literals or as answers of
// an injected resolver; no test asks the system about a name.
#include "url/public_address.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <string>
#include <vector>

#include "url/resolver.h"
#include "url/testing/fake_resolver.h"
#include "url/url.h"

namespace kavri::url {
namespace {

constexpr std::string_view kOk = "";

Url parsed(std::string_view text) {
  auto url = Url::parse(text);
  EXPECT_TRUE(url.ok()) << text;
  return url.ok() ? std::move(url).value() : Url::parse("http://parse.failed/").value();
}

std::string fetch_check_error(std::string_view text) {
  auto status = check_fetch_url(parsed(text));
  return status ? std::string() : status.error().message;
}

// Addresses as a resolver might answer them, each with whether the block lists refuse it.
struct AddressCase {
  const char* address;
  bool blocked;
};

const AddressCase kAddressCases[] = {
    {"0.0.0.0", true},
    {"0.1.2.3", true},
    {"9.255.255.255", false},
    {"10.0.0.1", true},
    {"11.0.0.0", false},
    {"100.63.255.255", false},
    {"100.64.0.0", true},
    {"100.127.255.255", true},
    {"100.128.0.0", false},
    {"126.255.255.255", false},
    {"127.0.0.2", true},
    {"128.0.0.0", false},
    {"169.253.255.255", false},
    {"169.254.1.1", true},
    {"169.255.0.0", false},
    {"172.15.0.1", false},
    {"172.16.0.1", true},
    {"172.31.255.255", true},
    {"172.32.0.1", false},
    {"192.0.0.8", true},
    {"192.0.2.1", true},
    {"192.1.0.1", false},
    {"192.168.1.1", true},
    {"192.169.0.0", false},
    {"198.17.255.255", false},
    {"198.18.0.0", true},
    {"198.19.255.255", true},
    {"198.20.0.0", false},
    {"198.51.100.1", false},
    {"203.0.113.7", false},
    {"223.255.255.255", false},
    {"224.0.0.1", true},
    {"239.255.255.255", true},
    {"240.0.0.1", true},
    {"255.255.255.255", true},
    {"::", true},
    {"::1", true},
    {"::2", false},
    {"::ffff:0:0", true},
    {"::ffff:10.0.0.1", true},
    {"::ffff:127.0.0.2", true},
    {"::ffff:203.0.113.7", false},
    {"::10.0.0.1", false},
    {"0:0:0:0:1:ffff:7f00:1", false},
    {"64:ff9b::7f00:1", false},
    {"2001:db8::1", false},
    {"fbff::1", false},
    {"fc00::1", true},
    {"fd00::1", true},
    {"fe7f::1", false},
    {"fe80::1", true},
    {"febf::1", true},
    {"fec0::1", false},
    {"feff::1", false},
    {"ff00::1", true},
    {"ff02::1", true},
    {"ffff::1", true},
};

TEST(BlockLists, RefuseExactlyTheLocalAndServiceRanges) {
  for (const auto& c : kAddressCases) {
    auto address = IpAddress::parse_literal(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(is_blocked(*address), c.blocked) << c.address;
    if (address->is_v4()) {
      EXPECT_EQ(is_blocked_ipv4(address->v4_octets()), c.blocked) << c.address;
    } else {
      EXPECT_EQ(is_blocked_ipv6(address->v6_octets()), c.blocked) << c.address;
    }
  }
}

TEST(BlockLists, ApplyToEveryAnswerOfALookup) {
  testing::FakeResolver resolver;
  for (const auto& c : kAddressCases) {
    resolver.answer("site.example", {c.address});
    auto result = resolve_public_host_and_wait(parsed("http://site.example/"), resolver);
    if (c.blocked) {
      ASSERT_FALSE(result) << c.address;
      EXPECT_EQ(result.error().message, kBlockedLookupMessage);
    } else {
      ASSERT_TRUE(result) << c.address << ": " << result.error().message;
      ASSERT_EQ(result->size(), 1u);
      EXPECT_EQ((*result)[0].address.to_string(), IpAddress::parse_literal(c.address)->to_string());
    }
  }
}

TEST(CheckPublicHost, NormalisesAndRefusesByName) {
  struct Case {
    const char* host;
    std::string_view expected;  // the normalised host, or the refusal
  };
  const Case cases[] = {
      {"Example.COM.", "example.com"},
      {"\u00a0 example.com\u3000\t", "example.com"},
      {"  [::1]  ", kLocalAddressMessage},
      {"[2001:db8::1]", "2001:db8::1"},
      {"[[2001:DB8::1]]", "2001:db8::1"},
      {"localhost", kLocalAddressMessage},
      {"LocalHost", kLocalAddressMessage},
      {"localhost...", kLocalAddressMessage},
      {"a.b.localhost", kLocalAddressMessage},
      {"printer.local", kLocalAddressMessage},
      {"PRINTER.LOCAL.", kLocalAddressMessage},
      {"metadata.internal", kLocalAddressMessage},
      {"intranet", kLocalAddressMessage},
      {"\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54", kLocalAddressMessage},
      {"local.example.com", "local.example.com"},
      {"internal.example.org", "internal.example.org"},
      {"localhost.example.com", "localhost.example.com"},
      {"example.localhost.com", "example.localhost.com"},
      {"", kNoHostMessage},
      {"   ", kNoHostMessage},
      {"...", kNoHostMessage},
      {"[]", kNoHostMessage},
      {"127.0.0.2", kLocalAddressMessage},
      {"0.0.0.0", kLocalAddressMessage},
      {"203.0.113.7", "203.0.113.7"},
      {"::", kLocalAddressMessage},
      {"[::ffff:127.0.0.2]", kLocalAddressMessage},
      {"[::ffff:203.0.113.7]", "::ffff:203.0.113.7"},
      {"[fe80::1%25eth0]", kLocalAddressMessage},
      {"B\u00dcCHER.example", "b\u00fccher.example"},
      {"\xff", kLocalAddressMessage},
      {"Exa\xffmple.COM", "exa\ufffdmple.com"},
      {"\u0130.example", "i\u0307.example"},
      // Only the plain literal forms are literals; the URL parser has already turned these into
      // dotted quads where a URL is concerned, and a lookup of them is checked by its answer.
      {"127.1", "127.1"},
      {"0x7f.0.0.1", "0x7f.0.0.1"},
  };
  for (const auto& c : cases) {
    auto result = check_public_host(c.host);
    std::string actual = result ? *result : result.error().message;
    EXPECT_EQ(actual, c.expected) << "host " << c.host;
  }
}

// Addresses that a check of the host text alone would let through.
TEST(CheckFetchUrl, RefusesTheFormsOfLocalAddresses) {
  struct Case {
    const char* url;
    std::string_view expected;
  };
  const Case cases[] = {
      {"http://2130706433/", kLocalAddressMessage},
      {"http://0x7f.1/", kLocalAddressMessage},
      {"http://127.1/", kLocalAddressMessage},
      {"http://0177.0.0.2/", kLocalAddressMessage},
      {"http://0x7F000002/", kLocalAddressMessage},
      {"http://127.0.0.2:8080/feed", kLocalAddressMessage},
      {"http://0/", kLocalAddressMessage},
      {"http://[::]/", kLocalAddressMessage},
      {"http://[::1]:8080/", kLocalAddressMessage},
      {"http://[::ffff:127.0.0.2]/", kLocalAddressMessage},
      {"http://[0:0:0:0:0:ffff:7f00:2]/", kLocalAddressMessage},
      {"http://localhost./", kLocalAddressMessage},
      {"http://localhost../", kLocalAddressMessage},
      {"http://LOCALHOST/", kLocalAddressMessage},
      {"http://\uff2c\uff2f\uff23\uff21\uff2c\uff28\uff2f\uff33\uff34/", kLocalAddressMessage},
      {"http://localhost\u3002/", kLocalAddressMessage},
      {"http://%6C%6Fcalhost/", kLocalAddressMessage},
      {"http://feeds.localhost/", kLocalAddressMessage},
      {"http://printer.local./", kLocalAddressMessage},
      {"http://Printer.LOCAL/", kLocalAddressMessage},
      {"https://metadata.internal/", kLocalAddressMessage},
      {"http://intranet/", kLocalAddressMessage},
      {"http://user@example.com/", kCredentialsMessage},
      {"http://user:secret@example.com/", kCredentialsMessage},
      {"http://:secret@example.com/", kCredentialsMessage},
      {"http://user:secret@127.0.0.2/", kCredentialsMessage},
      {"ftp://example.com/file", kOnlyHttpMessage},
      {"file:///etc/passwd", kOnlyHttpMessage},
      {"ws://example.com/", kOnlyHttpMessage},
      {"javascript:alert(1)", kOnlyHttpMessage},
      {"data:text/html,hi", kOnlyHttpMessage},
      {"http://@example.com/", kOk},
      {"https://EXAMPLE.com./path?q#f", kOk},
      {"http://203.0.113.7:8080/", kOk},
      {"http://[2001:db8::1]/", kOk},
      {"http://local.example.com/", kOk},
      {"http://internal.example.org/", kOk},
      {"https://b\u00fccher.example/", kOk},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetch_check_error(c.url), c.expected) << c.url;
  }
}

TEST(CheckFetchUrl, UpperCaseHostWithTrailingDotPasses) {
  Url url = parsed("https://News.Example.COM./feed");
  EXPECT_TRUE(check_fetch_url(url));
  EXPECT_EQ(check_public_host(url.hostname()).value(), "news.example.com");
}

TEST(ResolvePublicHost, AnswersEveryAddressSortedWithoutRepeats) {
  testing::FakeResolver resolver;
  resolver.answer("news.example",
                  {"2001:db8::2", "203.0.113.9", "2001:db8::1", "203.0.113.7", "203.0.113.9"});
  auto result = resolve_public_host_and_wait(parsed("https://News.Example:8443/a"), resolver);
  ASSERT_TRUE(result) << result.error().message;
  std::vector<std::string> texts;
  for (const auto& a : *result) texts.push_back(a.to_string());
  EXPECT_EQ(texts, (std::vector<std::string>{"203.0.113.7:8443", "203.0.113.9:8443",
                                             "[2001:db8::1]:8443", "[2001:db8::2]:8443"}));
  EXPECT_EQ(resolver.asked(), std::vector<std::string>{"news.example"});

  auto default_port = resolve_public_host_and_wait(parsed("http://news.example/"), resolver);
  ASSERT_TRUE(default_port);
  EXPECT_EQ(default_port->front().port, 80);
}

TEST(ResolvePublicHost, RefusesANameWhoseAnswerMixesPublicAndLocal) {
  testing::FakeResolver resolver;
  resolver.answer("mixed.example", {"203.0.113.7", "127.0.0.2"});
  resolver.answer("mapped.example", {"2001:db8::1", "::ffff:127.0.0.2"});
  for (const char* url : {"http://mixed.example/", "https://mapped.example/"}) {
    auto result = resolve_public_host_and_wait(parsed(url), resolver);
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error().message, kBlockedLookupMessage);
  }
}

TEST(ResolvePublicHost, LiteralsAreNeverLookedUp) {
  testing::FakeResolver resolver;
  auto v4 = resolve_public_host_and_wait(parsed("http://203.0.113.7:8080/"), resolver);
  ASSERT_TRUE(v4);
  ASSERT_EQ(v4->size(), 1u);
  EXPECT_EQ(v4->front().to_string(), "203.0.113.7:8080");
  auto v6 = resolve_public_host_and_wait(parsed("https://[2001:DB8::5]/"), resolver);
  ASSERT_TRUE(v6);
  ASSERT_EQ(v6->size(), 1u);
  EXPECT_EQ(v6->front().to_string(), "[2001:db8::5]:443");
  EXPECT_TRUE(resolver.asked().empty());
}

TEST(ResolvePublicHost, RefusesBeforeAnyLookup) {
  testing::FakeResolver resolver;
  resolver.answer("news.example", {"203.0.113.7"});
  struct Case {
    const char* url;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ftp://news.example/", kOnlyHttpMessage},
      {"http://user@news.example/", kCredentialsMessage},
      {"http://localhost:8080/", kLocalAddressMessage},
      {"http://127.1/", kLocalAddressMessage},
      {"http://news/", kLocalAddressMessage},
  };
  for (const auto& c : cases) {
    auto result = resolve_public_host_and_wait(parsed(c.url), resolver);
    ASSERT_FALSE(result) << c.url;
    EXPECT_EQ(result.error().message, c.expected) << c.url;
  }
  EXPECT_TRUE(resolver.asked().empty());
}

TEST(ResolvePublicHost, ReportsLookupFailuresWithTheirCause) {
  testing::FakeResolver resolver;
  resolver.fail("down.example", "Temporary failure in name resolution");
  resolver.answer("empty.example", {});
  auto failed = resolve_public_host_and_wait(parsed("http://down.example/"), resolver);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            std::string(kLookupFailedPrefix) + "Temporary failure in name resolution");
  auto empty = resolve_public_host_and_wait(parsed("http://empty.example/"), resolver);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, kNoAddressMessage);
}

TEST(ResolvePublicHost, AnInjectedPolicyDecidesWhatIsLocal) {
  testing::FakeResolver resolver;
  testing::LoopbackAllowingPolicy loopback;
  resolver.answer("feeds.test", {"127.0.0.1"});
  resolver.answer("mixed.test", {"127.0.0.1", "::ffff:127.0.0.2"});
  auto named = resolve_public_host_and_wait(parsed("http://feeds.test:8080/"), resolver, loopback);
  ASSERT_TRUE(named) << named.error().message;
  EXPECT_EQ(named->front().to_string(), "127.0.0.1:8080");
  auto literal = resolve_public_host_and_wait(parsed("http://127.0.0.1:9/"), resolver, loopback);
  ASSERT_TRUE(literal);
  EXPECT_TRUE(check_fetch_url(parsed("http://[::1]/"), loopback));
  // Only loopback is let through: a mapped loopback address and names stay refused.
  EXPECT_FALSE(resolve_public_host_and_wait(parsed("http://mixed.test/"), resolver, loopback));
  EXPECT_FALSE(check_fetch_url(parsed("http://localhost/"), loopback));
}

TEST(SystemResolver, AnswersLiteralsOnItsOwnThreads) {
  SystemResolver resolver(1);
  std::promise<std::pair<Resolver::Answer, std::string>> done;
  resolver.lookup("127.0.0.2", 443, [&](Resolver::Answer answer) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    done.set_value({std::move(answer), name});
  });
  auto [answer, thread] = done.get_future().get();
  ASSERT_TRUE(answer) << answer.error().message;
  ASSERT_EQ(answer->size(), 1u);
  EXPECT_EQ(answer->front().to_string(), "127.0.0.2");
  EXPECT_EQ(thread, "kavri-resolve");
}

TEST(SystemResolver, RefusesANameWithANulByte) {
  SystemResolver resolver(1);
  std::promise<Resolver::Answer> done;
  resolver.lookup(std::string("example.com\0.local", 18), 80,
                  [&](Resolver::Answer answer) { done.set_value(std::move(answer)); });
  EXPECT_FALSE(done.get_future().get());
}

}  // namespace
}  // namespace kavri::url
