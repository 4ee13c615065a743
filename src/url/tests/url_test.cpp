// The URL API beyond what the conformance data checks: component views, kinds, addresses,
// origins, ill-formed input and the form serializer.
#include "url/url.h"

#include <gtest/gtest.h>

#include <string>

#include "url/percent_encode.h"

namespace kavri::url {
namespace {

TEST(Url, ExposesItsComponentsAsViews) {
  auto url = Url::parse("HTTPS://user:pa%20ss@Example.COM:8443/a/./b/../c?q=1#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://user:pa%20ss@example.com:8443/a/c?q=1#frag");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->username(), "user");
  EXPECT_EQ(url->password(), "pa%20ss");
  EXPECT_EQ(url->host(), "example.com:8443");
  EXPECT_EQ(url->hostname(), "example.com");
  EXPECT_EQ(url->port(), "8443");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->query(), "q=1");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->href_without_fragment(), "https://user:pa%20ss@example.com:8443/a/c?q=1");
  EXPECT_EQ(url->host_kind(), HostKind::domain);
  EXPECT_TRUE(url->has_credentials());
  EXPECT_EQ(url->origin(), "https://example.com:8443");
}

TEST(Url, TellsAnEmptyQueryFromNone) {
  auto empty = Url::parse("http://example.com/?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->hash(), "");
  auto none = Url::parse("http://example.com/");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->query());
  EXPECT_FALSE(none->fragment());
}

TEST(Url, KnowsItsHostKindAndAddress) {
  struct Case {
    const char* input;
    HostKind kind;
    const char* address;  // nullptr when the host is no address
  };
  const Case cases[] = {
      {"http://0x7f.1/", HostKind::ipv4, "127.0.0.1"},
      {"http://[::FFFF:7f00:1]/", HostKind::ipv6, "::ffff:7f00:1"},
      {"http://example.com/", HostKind::domain, nullptr},
      {"sc://Host/", HostKind::opaque, nullptr},
      {"sc:///path", HostKind::empty, nullptr},
      {"file:///etc/hosts", HostKind::empty, nullptr},
      {"mailto:someone@example.com", HostKind::none, nullptr},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->host_kind(), c.kind) << c.input;
    auto address = url->host_address();
    if (c.address == nullptr) {
      EXPECT_FALSE(address) << c.input;
    } else {
      ASSERT_TRUE(address) << c.input;
      EXPECT_EQ(address->to_string(), c.address);
    }
  }
}

TEST(Url, DefaultPortsAreNeverExplicit) {
  auto http = Url::parse("http://example.com:80/");
  ASSERT_TRUE(http);
  EXPECT_EQ(http->href(), "http://example.com/");
  EXPECT_FALSE(http->port_number());
  EXPECT_EQ(http->port_or_default(), 80);
  EXPECT_EQ(Url::parse("wss://example.com/")->port_or_default(), 443);
  EXPECT_FALSE(Url::parse("sc://example.com/")->port_or_default());
}

TEST(Url, ResolvesAgainstAParsedBase) {
  auto base = Url::parse("https://example.com/news/2024/item.html?page=2#top");
  ASSERT_TRUE(base);
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"", "https://example.com/news/2024/item.html?page=2"},
      {"#c", "https://example.com/news/2024/item.html?page=2#c"},
      {"?page=3", "https://example.com/news/2024/item.html?page=3"},
      {"../feed.xml", "https://example.com/news/feed.xml"},
      {"/img/a b.png", "https://example.com/img/a%20b.png"},
      {"//cdn.example.net/x", "https://cdn.example.net/x"},
      {"http:other", "http://other/"},
      {"https:other", "https://example.com/news/2024/other"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input, &base.value());
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.expected) << c.input;
  }
}

TEST(Url, IllFormedUtf8ReadsAsReplacementCharacters) {
  auto url =
      Url::parse(std::string("http://example.com/a\xff"
                             "b?\xc3(#\xe2\x82"));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "http://example.com/a%EF%BF%BDb?%EF%BF%BD(#%EF%BF%BD");
  // In a host it is a disallowed character, not a different name.
  EXPECT_FALSE(Url::parse(std::string("http://exa\xffmple.com/")));
  EXPECT_FALSE(Url::parse("http://exa%FFmple.com/"));
}

TEST(Url, FailuresSayWhy) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {"example.com/feed", "missing scheme"},
      {"http://exa mple.com/", "forbidden code point in domain"},
      {"http://example.com:65536/", "invalid port"},
      {"http://[::1/", "unclosed IPv6 address"},
      {"http://1.2.3.256/", "invalid IPv4 address"},
      {"http://user@/", "missing host"},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_FALSE(url) << c.input;
    EXPECT_EQ(url.error().message, c.message) << c.input;
  }
}

TEST(Url, SerializationParsesBackToItself) {
  for (const char* input :
       {"web+demo:/.//not-a-host/", "sc:/..//x", "file://C|/../d", "http://a/b/%2e%2E/c",
        "non-special:opaque  ?hi", "https://x/?a='b'#`c`"}) {
    auto url = Url::parse(input);
    ASSERT_TRUE(url) << input;
    auto again = Url::parse(url->href());
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(again->href(), url->href());
    EXPECT_EQ(again->pathname(), url->pathname());
  }
}

TEST(FormUrlencoded, SerializesWithTheFormSet) {
  EXPECT_EQ(serialize_form_urlencoded({{"q", "a b&c=d"}, {"\u00e9", "~!*'()"}, {"", ""}}),
            "q=a+b%26c%3Dd&%C3%A9=%7E%21*%27%28%29&=");
  EXPECT_EQ(serialize_form_urlencoded({}), "");
}

TEST(FormUrlencoded, ParsesWhatItSerializes) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"q", "a b+c"}, {"x", "%zz"}, {"empty", ""}, {"\u0436", "\u00df"}};
  EXPECT_EQ(parse_form_urlencoded(serialize_form_urlencoded(pairs)), pairs);
  auto loose = parse_form_urlencoded("&a&=b&c=%41%4&%ff=1");
  std::vector<std::pair<std::string, std::string>> expected = {
      {"a", ""}, {"", "b"}, {"c", "A%4"}, {"\ufffd", "1"}};
  EXPECT_EQ(loose, expected);
}

TEST(PercentEncode, EncodesOnlyTheSetAndDecodesValidEscapes) {
  EXPECT_EQ(percent_encode("a b/\u00e9?", encode_set::kPath), "a%20b/%C3%A9%3F");
  EXPECT_EQ(percent_encode("a b/\u00e9?", encode_set::kComponent), "a%20b%2F%C3%A9%3F");
  EXPECT_EQ(percent_decode("%41%4a%g0%"), "AJ%g0%");
}

}  // namespace
}  // namespace kavri::url
