// Network rules, one table per behaviour: each case builds an engine from its rules and asks
// whether one request is refused.
#include <gtest/gtest.h>

#include "content_blocker/filter_engine.h"

namespace kavri::content_blocker {
namespace {

// Each case holds a complete rule text, one request and the expected decision; the shared test
// body builds a fresh engine from the text and asks should_block, so cases cannot affect each
// other. The tables group the cases by behaviour: patterns, exceptions, parties and domains,
// types, unsupported rules, regular expressions and international names. Separate tests at the end
// look at what a single yes or no hides: the rule counts, the parts of a verdict, and very long
// addresses.
struct Case {
  const char* rules;
  const char* url;
  const char* source;
  RequestType type;
  bool blocked;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case; otherwise
// it would dump the struct's raw bytes, which here are mostly pointers.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.rules << " | " << c.url << " from " << c.source;
}

class Rules : public ::testing::TestWithParam<Case> {};

// An empty source stands for a request with no page behind it, and many cases use it where the
// page does not matter.
TEST_P(Rules, DecideTheRequest) {
  const Case& c = GetParam();
  auto engine = FilterEngine::build(c.rules);
  EXPECT_EQ(engine->should_block(c.url, c.source, c.type), c.blocked);
}

constexpr auto kScript = RequestType::kScript;
constexpr auto kImage = RequestType::kImage;

INSTANTIATE_TEST_SUITE_P(
    PatternsAndAnchors, Rules,
    ::testing::Values(
        Case{"||ads.example.com^", "https://ads.example.com/x.js", "https://site.test/", kScript,
             true},
        Case{"||ads.example.com^", "https://deep.ads.example.com/", "https://site.test/", kScript,
             true},
        Case{"||ads.example.com^", "https://ads.example.com.evil.test/", "https://site.test/",
             kScript, false},
        Case{"||ads.example.com^", "https://notads.example.com/", "https://site.test/", kScript,
             false},
        Case{"||ads.example.com^", "https://site.test/?u=ads.example.com/", "https://site.test/",
             kScript, false},
        Case{"||ads.example.com^", "https://ADS.Example.COM:8443/", "https://site.test/", kScript,
             true},
        Case{"/banner/*/img^", "http://site.test/banner/foo/img", "", kImage, true},
        Case{"/banner/*/img^", "http://site.test/banner/foo/img?x=1", "", kImage, true},
        Case{"/banner/*/img^", "http://site.test/banner/img", "", kImage, false},
        Case{"/banner/*/img^", "http://site.test/banner/foo/imgs", "", kImage, false},
        Case{"|http://bad.test/", "http://bad.test/x", "", kScript, true},
        Case{"|http://bad.test/", "https://bad.test/x", "", kScript, false},
        Case{"|http://bad.test/", "http://site.test/?u=http://bad.test/", "", kScript, false},
        Case{"swf|", "http://site.test/annoying.swf", "", kScript, true},
        Case{"swf|", "http://site.test/annoying.swf?x", "", kScript, false},
        Case{"/BannerAd.gif$match-case", "http://site.test/BannerAd.gif", "", kImage, true},
        Case{"/BannerAd.gif$match-case", "http://site.test/bannerad.gif", "", kImage, false},
        Case{"/BannerAd.gif", "http://site.test/BANNERAD.GIF", "", kImage, true},
        Case{"ad-frame", "http://site.test/ad-frame.html", "", kImage, true},
        Case{"ad-frame", "http://site.test/bad-framework.js", "", kImage, true},
        Case{"-ad-frame.", "http://site.test/bad-framework.js", "", kImage, false}));

// An exception lifts a block only where its own pattern, type and domain fit: with $image the
// picture passes and the script is still refused. $important outranks an exception for the same
// address, and an exception alone refuses nothing.
INSTANTIATE_TEST_SUITE_P(
    ExceptionsAndImportant, Rules,
    ::testing::Values(
        Case{"||ads.test^\n@@||ads.test/allowed/", "https://ads.test/allowed/a.js", "", kScript,
             false},
        Case{"||ads.test^\n@@||ads.test/allowed/", "https://ads.test/other/a.js", "", kScript,
             true},
        Case{"||ads.test^$important\n@@||ads.test^", "https://ads.test/a.js", "", kScript, true},
        Case{"||ads.test^\n@@||ads.test^$image", "https://ads.test/a.js", "", kScript, true},
        Case{"||ads.test^\n@@||ads.test^$image", "https://ads.test/a.png", "", kImage, false},
        Case{"@@||ads.test^", "https://ads.test/a.js", "", kScript, false},
        Case{"||ads.test^\n@@||ads.test^$domain=friend.test", "https://ads.test/a.js",
             "https://www.friend.test/", kScript, false},
        Case{"||ads.test^\n@@||ads.test^$domain=friend.test", "https://ads.test/a.js",
             "https://stranger.test/", kScript, true}));

// Party is judged by registrable domain: a.co.uk and b.co.uk are strangers because co.uk is a
// public suffix, while x.a.co.uk and y.a.co.uk belong together. A request without a source does
// not count as third-party. In domain= lists the excluded subdomain beats its included parent, so
// live.sports.news.test is spared and a.news.test is not. A list holding only exclusions applies
// everywhere else. A rule with options but no pattern fits any address. google.* accepts com and
// co.uk but not notgoogle.com.
INSTANTIATE_TEST_SUITE_P(
    PartyAndDomains, Rules,
    ::testing::Values(
        Case{"||cdn.test^$third-party", "https://img.cdn.test/a.js", "https://news.test/", kScript,
             true},
        Case{"||cdn.test^$third-party", "https://img.cdn.test/a.js", "https://www.cdn.test/",
             kScript, false},
        Case{"||cdn.test^$third-party", "https://img.cdn.test/a.js", "", kScript, false},
        Case{"||cdn.test^$~third-party", "https://img.cdn.test/a.js", "https://www.cdn.test/",
             kScript, true},
        Case{"||cdn.test^$first-party", "https://img.cdn.test/a.js", "https://news.test/", kScript,
             false},
        Case{"||a.co.uk^$third-party", "https://x.a.co.uk/", "https://b.co.uk/", kScript, true},
        Case{"||a.co.uk^$third-party", "https://x.a.co.uk/", "https://y.a.co.uk/", kScript, false},
        Case{"/track.js$domain=news.test|~sports.news.test", "https://t.test/track.js",
             "https://news.test/", kScript, true},
        Case{"/track.js$domain=news.test|~sports.news.test", "https://t.test/track.js",
             "https://a.news.test/", kScript, true},
        Case{"/track.js$domain=news.test|~sports.news.test", "https://t.test/track.js",
             "https://live.sports.news.test/", kScript, false},
        Case{"/track.js$domain=news.test|~sports.news.test", "https://t.test/track.js",
             "https://other.test/", kScript, false},
        Case{"/track.js$domain=~shop.test", "https://t.test/track.js", "https://shop.test/",
             kScript, false},
        Case{"/track.js$domain=~shop.test", "https://t.test/track.js", "https://blog.test/",
             kScript, true},
        Case{"$script,domain=only.test", "https://any.test/x.js", "https://only.test/", kScript,
             true},
        Case{"$script,domain=only.test", "https://any.test/x.js", "https://else.test/", kScript,
             false},
        Case{"||ads.test^$domain=google.*", "https://ads.test/", "https://www.google.co.uk/",
             kScript, true},
        Case{"||ads.test^$domain=google.*", "https://ads.test/", "https://google.com/", kScript,
             true},
        Case{"||ads.test^$domain=google.*", "https://ads.test/", "https://notgoogle.com/", kScript,
             false}));

INSTANTIATE_TEST_SUITE_P(
    Types, Rules,
    ::testing::Values(
        Case{"/ad.js$script", "https://s.test/ad.js", "", kScript, true},
        Case{"/ad.js$script", "https://s.test/ad.js", "", kImage, false},
        Case{"/ad.png$~image", "https://s.test/ad.png", "", kImage, false},
        Case{"/ad.png$~image", "https://s.test/ad.png", "", kScript, true},
        Case{"/api/ad$xmlhttprequest", "https://s.test/api/ad", "", RequestType::kFetch, true},
        Case{"/api/ad$xmlhttprequest", "https://s.test/api/ad", "", RequestType::kXhr, true},
        Case{"/api/ad$xmlhttprequest", "https://s.test/api/ad", "", kScript, false},
        Case{"/page$document", "https://s.test/page", "", RequestType::kDocument, true},
        Case{"/page$document", "https://s.test/page", "", kScript, false},
        Case{"/ad", "https://s.test/ad", "", RequestType::kDocument, true},
        Case{"||pop.test^$popup", "https://pop.test/", "", RequestType::kDocument, false},
        Case{"|ws://$domain=chat.test", "wss://live.test/socket", "https://chat.test/",
             RequestType::kWebsocket, true},
        Case{"|ws://$domain=chat.test", "https://live.test/poll", "https://chat.test/", kScript,
             false}));

// A rule with an option the engine cannot honour is dropped whole; applying it without the option
// would refuse more than its writer asked for. $redirect differs by side: a blocking rule still
// blocks, but an exception carrying it excuses nothing. Demanding third-party and ~third-party
// together can fit no request. $badfilter cancels a rule only when the remaining options agree, so
// the $script rule in the last case survives.
INSTANTIATE_TEST_SUITE_P(
    UnsupportedRulesAreSkipped, Rules,
    ::testing::Values(
        Case{"||ads.test^$some-future-option", "https://ads.test/", "", kScript, false},
        Case{"||ads.test^$csp=script-src 'none'", "https://ads.test/", "", kScript, false},
        Case{"||ads.test^$removeparam=utm", "https://ads.test/", "", kScript, false},
        Case{"||ads.test^$domain=/regex/", "https://ads.test/", "https://x.test/", kScript, false},
        Case{"||ads.test^$third-party,~third-party", "https://ads.test/", "https://x.test/",
             kScript, false},
        Case{"/(unclosed/", "https://s.test/(unclosed", "", kScript, false},
        Case{"||ads.test^\n@@||ads.test^$redirect=noopjs", "https://ads.test/a.js", "", kScript,
             true},
        Case{"||ads.test^$script,redirect=noopjs", "https://ads.test/a.js", "", kScript, true},
        Case{"||ads.test^\n||ads.test^$badfilter", "https://ads.test/a.js", "", kScript, false},
        Case{"||ads.test^$script\n||ads.test^$badfilter", "https://ads.test/a.js", "", kScript,
             true}));

// A pattern between slashes is a regular expression, and options may follow the closing slash. In
// /-foo$/ the dollar sign belongs to the expression and starts no option list. Cyrillic and
// punycode host names meet in either direction, in patterns and in domain= lists. Cyrillic text in
// a rule also meets its percent-encoded UTF-8 form in the address, where %D1%80 is its first
// letter.
INSTANTIATE_TEST_SUITE_P(
    RegexAndInternationalNames, Rules,
    ::testing::Values(Case{"/^https?:\\/\\/[a-z]+\\.test\\/ad[0-9]+\\.js/",
                           "https://cdn.test/ad42.js", "", kScript, true},
                      Case{"/^https?:\\/\\/[a-z]+\\.test\\/ad[0-9]+\\.js/",
                           "https://cdn.test/adx.js", "", kScript, false},
                      Case{"/\\/ads?\\//$image", "https://s.test/ad/x.png", "", kImage, true},
                      Case{"/\\/ads?\\//$image", "https://s.test/ad/x.png", "", kScript, false},
                      Case{"/-foo$/", "https://s.test/path-foo", "", kScript, true},
                      Case{"||пример.рф^", "https://xn--e1afmkfd.xn--p1ai/a.js", "", kScript, true},
                      Case{"||xn--e1afmkfd.xn--p1ai^", "https://пример.рф/a.js", "", kScript, true},
                      Case{"/ad.js$domain=пример.рф", "https://s.test/ad.js",
                           "https://xn--e1afmkfd.xn--p1ai/", kScript, true},
                      Case{"/реклама/",
                           "https://s.test/%D1%80%D0%B5%D0%BA%D0%BB%D0%B0%D0%BC%D0%B0/x", "",
                           kImage, true}));

TEST(RuleCounts, SkippedAndInertRulesAreCountedApart) {
  auto engine = FilterEngine::build(
      "! comment\n[Adblock Plus 2.0]\n||a.test^\n@@||b.test^\n||c.test^$popup\n"
      "||d.test^$unknown-option\nsite.test##.x\nsite.test#?#.y:-abp-has(.z)\n##.generic-class\n");
  const FilterEngineStats& stats = engine->stats();
  // The exception counts as a network rule beside the block. The four totals add up to seven: nine
  // lines less the comment and the header, which are counted nowhere.
  EXPECT_EQ(stats.network_rules, 2u);
  EXPECT_EQ(stats.cosmetic_rules, 1u);
  EXPECT_EQ(stats.inert_rules, 2u);
  EXPECT_EQ(stats.skipped_rules, 2u);
}

// A match stays reported when an exception lifts it, so a caller can tell an excused request from
// one that no rule fits; blocked() combines the flags into the decision.
TEST(Verdict, ReportsMatchExceptionAndImportantApart) {
  auto engine = FilterEngine::build(
      "||ads.test^\n@@||ads.test/ok/\n||hard.test^$important\n"
      "@@||hard.test^");
  NetworkVerdict plain = engine->check("https://ads.test/x", "", kScript);
  EXPECT_TRUE(plain.matched && !plain.exception && !plain.important && plain.blocked());
  NetworkVerdict excused = engine->check("https://ads.test/ok/x", "", kScript);
  EXPECT_TRUE(excused.matched && excused.exception && !excused.blocked());
  // hard.test has an exception as well, and the important rule must still win.
  NetworkVerdict important = engine->check("https://hard.test/x", "", kScript);
  EXPECT_TRUE(important.matched && important.important && important.blocked());
  NetworkVerdict none = engine->check("https://other.test/x", "", kScript);
  EXPECT_FALSE(none.matched || none.blocked());
}

}  // namespace
}  // namespace kavri::content_blocker

namespace kavri::content_blocker {
namespace {

TEST(LongAddresses, TokensPastTheBufferStillFindTheirRules) {
  auto engine = FilterEngine::build("/tail-marker/\n||ads.test^$domain=page.test");
  std::string url = "https://site.test/?";
  // Adds 4,090 characters and 1,200 short words to the query, so whatever follows comes very late
  // in the address.
  for (int i = 0; i < 600; ++i) url += "k" + std::to_string(i) + "=v&";
  // The control: the padding alone must match nothing, or the next two checks would prove little.
  EXPECT_FALSE(engine->should_block(url, "", RequestType::kScript));
  EXPECT_TRUE(engine->should_block(url + "/tail-marker/", "", RequestType::kScript));
  EXPECT_TRUE(engine->should_block("https://ads.test/" + url.substr(19), "https://page.test/",
                                   RequestType::kScript));
}

}  // namespace
}  // namespace kavri::content_blocker
