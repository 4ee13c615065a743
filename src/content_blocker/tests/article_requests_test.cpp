// The article browser's decision for each request of its pages: the target rule without any
// lookup, the engine only when blocking is on, and the stay-on-site rule for top-level documents
// only.
#include "content_blocker/article_requests.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "content_blocker/article_page_messages.h"
#include "url/testing/fake_resolver.h"

namespace kavri::content_blocker {
namespace {

url::Url parsed(std::string_view text) { return url::Url::parse(text).value(); }

TEST(ArticleRequests, TheTargetRuleRefusesLocalFileAndFtpAddressesWhateverTheBlocking) {
  struct Case {
    const char* address;
    bool refused;
  } cases[] = {
      {"https://news.example/a.png", false},
      {"http://127.0.0.2/pixel.png", true},
      {"http://[::1]/x", true},
      {"http://10.1.2.3/x", true},
      {"file:///etc/hostname", true},
      {"ftp://news.example/file", true},
      {"http://intranet/x", true},
      {"ws://intranet/socket", true},
      {"wss://news.example/socket", false},
      {"ws://127.0.0.1:9/socket", true},
      {"https://user:secret@news.example/", true},
      {"http://printer.local/", true},
      {"data:image/png;base64,AAAA", false},
      {"blob:https://news.example/1234", false},
      {"about:blank", false},
  };
  const ArticleRequestRules rules{nullptr, parsed("https://news.example/story"),
                                  &url::public_address_policy()};
  for (const Case& c : cases) {
    EXPECT_EQ(is_refused_request_target(parsed(c.address), url::public_address_policy()), c.refused)
        << c.address;
    EXPECT_EQ(
        decide_article_request(c.address, "https://news.example/story", "image", rules).verdict,
        c.refused ? RequestVerdict::kRefuse : RequestVerdict::kProceed)
        << c.address;
  }
  EXPECT_EQ(decide_article_request("http://[zz/", "", "image", rules).verdict,
            RequestVerdict::kProceed)
      << "an address that does not parse is not refused by the target rule";
}

TEST(ArticleRequests, ATestPolicyAdmitsLoopbackWhereThePublicOneRefusesIt) {
  url::testing::LoopbackAllowingPolicy loopback;
  EXPECT_FALSE(is_refused_request_target(parsed("http://127.0.0.1:8080/x"), loopback));
  EXPECT_TRUE(
      is_refused_request_target(parsed("http://127.0.0.1:8080/x"), url::public_address_policy()));
  EXPECT_TRUE(is_refused_request_target(parsed("http://fixture:8080/x"), loopback));
}

TEST(ArticleRequests, TheEngineIsAskedOnlyWhenBlockingIsOn) {
  auto engine = FilterEngine::build("||tracker.example^$third-party\n||ads.example^$script\n");
  ArticleRequestRules off{nullptr, parsed("https://news.example/"), &url::public_address_policy()};
  ArticleRequestRules on = off;
  on.engine = engine.get();
  struct Case {
    const char* address;
    const char* destination;
    RequestVerdict with_blocking;
  } cases[] = {
      {"https://tracker.example/t.js", "script", RequestVerdict::kRefuse},
      {"https://ads.example/a.js", "script", RequestVerdict::kRefuse},
      {"https://ads.example/a.png", "image", RequestVerdict::kProceed},
      {"https://ads.example/frame.html", "iframe", RequestVerdict::kProceed},
      {"https://news.example/own.js", "script", RequestVerdict::kProceed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_article_request(c.address, "https://news.example/", c.destination, on).verdict,
              c.with_blocking)
        << c.address;
    EXPECT_EQ(
        decide_article_request(c.address, "https://news.example/", c.destination, off).verdict,
        RequestVerdict::kProceed)
        << c.address;
  }
}

TEST(ArticleRequests, ThePagesOwnDocumentStaysOnTheArticlesHost) {
  ArticleRequestRules rules{nullptr, parsed("https://news.example/story"),
                            &url::public_address_policy()};
  struct Case {
    const char* address;
    RequestVerdict verdict;
  } cases[] = {
      {"https://news.example:8443/next", RequestVerdict::kProceed},
      {"http://NEWS.example/next", RequestVerdict::kProceed},
      {"https://www.news.example/next", RequestVerdict::kLeaveSite},
      {"https://video.example/embed/1", RequestVerdict::kLeaveSite},
      {"http://127.0.0.2/", RequestVerdict::kDropNavigation},
      {"mailto:someone@news.example", RequestVerdict::kDropNavigation},
      {"blob:https://news.example/5f1c2a9e-0d1b-4c1e-9d7a-2f3b4c5d6e7f",
       RequestVerdict::kDropNavigation},
      {"data:text/html,<p>elsewhere</p>", RequestVerdict::kDropNavigation},
      {"about:blank", RequestVerdict::kDropNavigation},
      {"not an address", RequestVerdict::kDropNavigation},
  };
  for (const Case& c : cases) {
    RequestDecision decision = navigation_verdict(c.address, rules);
    EXPECT_EQ(decision.verdict, c.verdict) << c.address;
    if (c.verdict == RequestVerdict::kLeaveSite) {
      EXPECT_EQ(decision.external_url, parsed(c.address).href());
    }
  }
  // A frame on another host is a subresource like any other.
  EXPECT_EQ(decide_article_request("https://video.example/embed/1", "https://news.example/story",
                                   "iframe", rules)
                .verdict,
            RequestVerdict::kProceed);
  ArticleRequestRules unconfigured{nullptr, std::nullopt, &url::public_address_policy()};
  EXPECT_EQ(navigation_verdict("https://news.example/", unconfigured).verdict,
            RequestVerdict::kLeaveSite);
}

TEST(ArticleRequests, RequestTypesFollowTheFetchDestination) {
  EXPECT_EQ(request_type_for_destination("document"), RequestType::kDocument);
  EXPECT_EQ(request_type_for_destination("iframe"), RequestType::kSubdocument);
  EXPECT_EQ(request_type_for_destination("style"), RequestType::kStylesheet);
  EXPECT_EQ(request_type_for_destination("empty"), RequestType::kXhr);
  EXPECT_EQ(request_type_for_destination("video"), RequestType::kMedia);
  EXPECT_EQ(request_type_for_destination("manifest"), RequestType::kOther);
  EXPECT_EQ(request_type_for_destination(""), RequestType::kOther);
}

TEST(ArticleRequests, HostsMatchIgnoresAsciiCaseAndPortButNotLabels) {
  EXPECT_TRUE(hosts_match(parsed("https://News.Example/a"), parsed("http://news.example:81/b")));
  EXPECT_FALSE(hosts_match(parsed("https://news.example/"), parsed("https://www.news.example/")));
  EXPECT_FALSE(hosts_match(parsed("https://news.example/"), parsed("data:text/plain,x")));
}

constexpr char kToken[] = "00112233445566778899aabbccddeeff";

std::string message(const std::string& body) {
  return R"({"token":")" + std::string(kToken) + "\"," + body + "}";
}

TEST(ArticlePageMessages, OnlySignedSearchesAndZoomStepsAreActedOn) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  } cases[] = {
      {message(R"("type":"zoom","action":"in")"), "in"},
      {message(R"("type":"zoom","action":"reset")"), "reset"},
      {message(R"("type":"zoom","action":"sideways")"), std::nullopt},
      {message(R"("type":"zoom")"), std::nullopt},
      {message(R"("type":"search-google","query":"  \t\n ")"), std::nullopt},
      {message(R"("type":"search-google")"), std::nullopt},
      {message(R"("type":"search-google","query":" a  b\u00a0c ")"),
       "https://www.google.com/search?q=a+b+c"},
      {message(R"("type":"search-google","query":"ёж & co")"),
       "https://www.google.com/search?q=%D1%91%D0%B6+%26+co"},
      {message(R"("type":"open","query":"x")"), std::nullopt},
      {R"({"type":"zoom","action":"in","token":"00112233445566778899AABBCCDDEEFF"})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    auto action = read_article_page_message(c.text, kToken);
    EXPECT_EQ(action ? std::optional<std::string>(action->value) : std::nullopt, c.value) << c.text;
  }
  std::string padded =
      message(R"("type":"zoom","action":"in","query":")" + std::string(4096, 'x') + "\"");
  EXPECT_FALSE(read_article_page_message(padded, kToken).has_value());
}

TEST(ArticlePageMessages, ALongQueryIsCollapsedAndCutToItsFirst700Characters) {
  std::string query;
  for (int i = 0; i < 400; ++i) query += "ж  ";
  std::string cleaned = clean_search_query(query);
  EXPECT_EQ(utf8_scalar_count(cleaned), 700u);
  EXPECT_EQ(cleaned.substr(0, 5), "ж ж");
  EXPECT_EQ(article_external_url_json("https://x.example/", true, "link"),
            R"({"url":"https://x.example/","sameSite":true,"kind":"link"})");
}

}  // namespace
}  // namespace kavri::content_blocker

namespace kavri::content_blocker {
namespace {

TEST(AdmittedAddressPolicy, AdmitsOnlyTheListedLiterals) {
  AdmittedAddressPolicy none({});
  AdmittedAddressPolicy fixture({"127.0.0.1", "not an address"});
  EXPECT_TRUE(is_refused_request_target(url::Url::parse("http://127.0.0.1:9/").value(), none));
  EXPECT_FALSE(is_refused_request_target(url::Url::parse("http://127.0.0.1:9/").value(), fixture));
  EXPECT_TRUE(is_refused_request_target(url::Url::parse("http://127.0.0.2:9/").value(), fixture));
  EXPECT_FALSE(is_refused_request_target(url::Url::parse("http://203.0.113.5/").value(), fixture));
}

}  // namespace
}  // namespace kavri::content_blocker

namespace kavri::content_blocker {
namespace {

TEST(RequestDestination, WithoutFetchMetadataTheRequestItselfTellsTheKind) {
  struct Case {
    std::optional<std::string_view> header;
    std::string_view accept;
    std::string_view address;
    bool top_level;
    std::string_view destination;
  } cases[] = {
      {std::nullopt, "text/html,application/xhtml+xml", "http://a.example/next", true, "document"},
      {"document", "text/html", "https://a.example/", true, "document"},
      {std::nullopt, "text/html,application/xhtml+xml", "http://v.example/embed", false, "iframe"},
      {"document", "text/html", "https://a.example/same", false, "iframe"},
      {"script", "*/*", "https://a.example/x", false, "script"},
      {std::nullopt, "text/css,*/*;q=0.1", "http://a.example/s", false, "style"},
      {std::nullopt, "image/webp,image/png,*/*;q=0.5", "http://a.example/i", false, "image"},
      {std::nullopt, "*/*", "http://t.example/tag.js?v=1", false, "script"},
      {std::nullopt, "*/*", "http://t.example/font.woff2#x", false, "font"},
      {std::nullopt, "*/*", "http://t.example/data", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(request_destination(c.header, c.accept, c.address, c.top_level), c.destination)
        << c.address;
  }
}

}  // namespace
}  // namespace kavri::content_blocker
