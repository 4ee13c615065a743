/*
 * Runs small HTML strings and addresses through the discovery functions and compares the addresses
 * that come out as plain strings. One test fixes the order and limit of the feed candidates
 * (alternate links, then anchors, then guessed paths), one the choice of a site icon and its
 * fallback, one the reading of a typed address. Each walks a table with EXPECT checks, so the rows
 * after a failing one still run.
 */
#include "rss/feed_discovery.h"

#include <gtest/gtest.h>

#include "rss/feed_result.h"

namespace kavri::rss {
namespace {

// Dereferences the parse result unchecked, so a literal given here has to be one that Url::parse
// accepts; a bad one would not appear as an ordinary failed expectation.
url::Url at(const std::string& address) { return *url::Url::parse(address); }

// The candidates' paths (and queries), all on the page's own site.
std::vector<std::string> paths(const std::vector<url::Url>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) {
    EXPECT_EQ(c.href().rfind("https://site.example.com/", 0), 0u) << c.href();
    out.push_back(c.href().substr(std::string("https://site.example.com").size()));
  }
  return out;
}

std::string links(int count) {
  std::string html;
  for (int i = 0; i < count; ++i) {
    html += "<link rel=alternate type=application/rss+xml href=/f" + std::to_string(i) + ".rss>";
  }
  return html;
}

TEST(FeedDiscovery, ListsLinksAnchorsAndGuessesInOrder) {
  using Paths = std::vector<std::string>;
  const Paths guesses = {"/feed",    "/feed/rss", "/feed/atom", "/rss",
                         "/rss.xml", "/feed.xml", "/atom.xml",  "/index.xml"};
  // Takes first by value so that it can append to its own copy. guess_count may be at most 8, the
  // size of guesses, as the iterator arithmetic has no check.
  auto with_guesses = [&](Paths first, std::size_t guess_count = 8) {
    first.insert(first.end(), guesses.begin(), guesses.begin() + guess_count);
    return first;
  };
  struct Case {
    const char* name;
    std::string page;
    std::string html;
    Paths expected;
  };
  // Twelve is the limit: ten links leave room for two guesses, eight for four, and /rss.php is
  // absent from both. In the long anchor row seven anchors pass and five guesses follow. A cue has
  // to stand as a whole word, so /feedback, /press, /rsstest and the label RSSfeed are passed
  // over, as are the fragment, JavaScript:, mailto: and TEL: targets.
  const Case cases[] = {
      {"an alternate link comes first", "https://site.example.com/",
       "<head><link rel=alternate type=application/rss+xml href=/news.rss></head>"
       "<a href=/rss.php>RSS</a>",
       with_guesses({"/news.rss", "/rss.php"}, 8)},
      {"rel and type are lowercased; a cue is needed; rel feed is no alternate",
       "https://site.example.com/",
       "<link rel=Alternate type=APPLICATION/ATOM+XML href=/a.atom>"
       "<link rel='alternate stylesheet' type=text/css href=/style.css>"
       "<link rel=alternate hreflang=de href=/de/>"
       "<link rel=alternate type=text/html href=/feed-page>"
       "<link rel=feed href=/x.rss>",
       with_guesses({"/a.atom", "/feed-page"})},
      {"ten links: no anchor examined, cut to twelve",
       "https://site.example.com/",
       links(10) + "<a href=/rss.php>RSS</a>",
       {"/f0.rss", "/f1.rss", "/f2.rss", "/f3.rss", "/f4.rss", "/f5.rss", "/f6.rss", "/f7.rss",
        "/f8.rss", "/f9.rss", "/feed", "/feed/rss"}},
      {"eight candidates end the anchor phase",
       "https://site.example.com/",
       links(8) + "<a href=/rss.php>x</a>",
       {"/f0.rss", "/f1.rss", "/f2.rss", "/f3.rss", "/f4.rss", "/f5.rss", "/f6.rss", "/f7.rss",
        "/feed", "/feed/rss", "/feed/atom", "/rss"}},
      {"anchors by address and by label",
       "https://site.example.com/",
       "<a href=/rss.php>x</a><a href=/feedback>x</a><a href=/feeds/>x</a><a href=/press>x</a>"
       "<a href=/blog/feed>x</a><a href=/rsstest>x</a><a href='/rss?x=1'>x</a>"
       "<a href=/atom.xml>x</a><a href=/subscribe>RSS</a><a href=/news>Press</a>"
       "<a href=/web aria-label='Web feed'>x</a><a href=/sub>RSSfeed</a>"
       "<a href='#rss'>RSS</a><a href='JavaScript:rss()'>RSS</a><a href='mailto:rss@x'>RSS</a>"
       "<a href='TEL:rss'>RSS</a>",
       {"/rss.php", "/feeds/", "/blog/feed", "/rss?x=1", "/atom.xml", "/subscribe", "/web", "/feed",
        "/feed/rss", "/feed/atom", "/rss", "/rss.xml"}},
      {"one address through a link, an anchor and a guess is listed once",
       "https://site.example.com/", "<link rel=alternate href=/feed><a href=/feed>RSS</a>",
       with_guesses({})},
      {"the page never lists itself",
       "https://site.example.com/feed",
       "<p>none</p>",
       {"/feed/rss", "/feed/atom", "/rss", "/rss.xml", "/feed.xml", "/atom.xml", "/index.xml"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths(discover_feed_links(c.html, at(c.page))), c.expected) << c.name;
  }
  // Beside the page: /blog/ gets /blog/feed and the rest after the absolute guesses.
  const Paths below = paths(discover_feed_links("", at("https://site.example.com/blog/")));
  Paths expected = with_guesses({});
  for (const char* beside : {"/blog/feed", "/blog/feed/rss", "/blog/feed/atom", "/blog/rss"}) {
    expected.push_back(beside);
  }
  EXPECT_EQ(below, expected);
}

TEST(SiteIcon, TakesTheFirstAcceptableIconLink) {
  struct Case {
    const char* html;
    const char* icon;  // nullptr: none
  };
  // Document order decides, so an apple-touch-icon ahead of a plain icon wins. A mask-icon is
  // passed over, and so is an icon on localhost, after which the search goes on to /ok.ico.
  const Case cases[] = {
      {"<link rel='shortcut icon' href=/s.ico>", "https://site.example.com/s.ico"},
      {"<link rel=apple-touch-icon href=/apple.png><link rel=icon href=/i.png>",
       "https://site.example.com/apple.png"},
      {"<link rel=apple-touch-icon-precomposed href=/p.png>", "https://site.example.com/p.png"},
      {"<link rel=mask-icon href=/m.svg><link rel=ICON href=/i.png>",
       "https://site.example.com/i.png"},
      {"<link rel=icon href=http://localhost/x.ico><link rel=icon href=/ok.ico>",
       "https://site.example.com/ok.ico"},
      {"<link rel=stylesheet href=/s.css><link rel=mask-icon href=/m.svg>", nullptr},
      {"<rss><channel><link>https://site.example.com/</link></channel></rss>", nullptr},
  };
  for (const auto& c : cases) {
    const auto icon = discover_site_icon(c.html, at("https://site.example.com/page"));
    EXPECT_EQ(icon ? icon->href() : "none", c.icon ? c.icon : "none") << c.html;
  }
  // The fallback keeps scheme, host and port and replaces the path; it is an empty string for a
  // private address or a host name without a dot.
  EXPECT_EQ(site_icon_fallback(at("https://blog.example.com:8443/blog/feed.xml")),
            "https://blog.example.com:8443/favicon.ico");
  EXPECT_EQ(site_icon_fallback(at("http://192.168.1.1/feed")), "");
  EXPECT_EQ(site_icon_fallback(at("https://intranet/feed")), "");
}

TEST(SiteAddress, TrimsAddsHttpsAndChecks) {
  struct Case {
    const char* typed;
    const char* result;  // the address, or the error text
  };
  const Case cases[] = {
      {"  news.example.com  ", "https://news.example.com/"},
      {"news.example.com/blog?x=1", "https://news.example.com/blog?x=1"},
      {"http://news.example.com/feed", "http://news.example.com/feed"},
      {"HTTP://news.example.com/", "Локальные и служебные адреса не поддерживаются."},
      {"ftp://news.example.com/", "Локальные и служебные адреса не поддерживаются."},
      {"", "Адрес выглядит некорректно."},
      {"https://user:pw@news.example.com/",
       "Адреса со встроенным логином или паролем не поддерживаются."},
      {"192.168.0.1/feed", "Локальные и служебные адреса не поддерживаются."},
  };
  for (const auto& c : cases) {
    auto parsed = parse_site_address(c.typed);
    EXPECT_EQ(parsed ? parsed->href() : parsed.error().message, c.result) << c.typed;
  }
  // An unusable target gives back the base itself. A relative one is resolved, and the slash after
  // /a makes b land inside it.
  EXPECT_EQ(resolve_link_or_base(at("https://news.example.com/a"), "javascript:alert(1)"),
            "https://news.example.com/a");
  EXPECT_EQ(resolve_link_or_base(at("https://news.example.com/a/"), "b"),
            "https://news.example.com/a/b");
}

}  // namespace
}  // namespace kavri::rss
