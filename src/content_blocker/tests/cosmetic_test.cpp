// Hiding selectors per host, and the hiding script built from them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "content_blocker/cosmetic_script.h"
#include "content_blocker/filter_engine.h"
#include "json/parse.h"
#include "json/value.h"

namespace kavri::content_blocker {
namespace {

using ::testing::UnorderedElementsAreArray;

// Builds engines from short rule texts and checks two results: the hiding selectors given for a
// page, and the script that carries them into it. This rule list feeds one engine that is asked
// about nine pages. The script tests build engines of their own and read the selectors back out of
// the finished script with script_selectors, so merging, order and escaping are judged by what the
// page would receive.
constexpr const char* kRules = R"(##div[id^="ad-"]
##.banner-ad
example.com##.sidebar-ad
example.com,~shop.example.com##.promo
~example.com##a[href*="track"]
google.*##.g-ad
пример.рф##.ru-ad
example.com#@#div[id^="ad-"]
#@#.promo-everywhere-off
news.test##.promo-everywhere-off
news.test##.story:has-text(Sponsored)
news.test#?#.x:-abp-has(.y)
news.test##+js(noop)
news.test##.legit:not(.keep) > span
news.test##body { background: red }
quiet.test##.quiet-ad
@@||quiet.test^$elemhide
plain.test##.plain-ad
@@||plain.test^$generichide
)";

struct HostCase {
  const char* page;
  std::vector<std::string> selectors;
};

class Selectors : public ::testing::TestWithParam<HostCase> {};

TEST_P(Selectors, PerHost) {
  // Static, so the list is parsed for the first case and the same engine answers the later ones;
  // the cases only query it.
  static auto engine = FilterEngine::build(kRules);
  // Order is free, but the match is exact: a missing, extra or repeated selector fails the case.
  EXPECT_THAT(engine->cosmetic_selectors(GetParam().page),
              UnorderedElementsAreArray(GetParam().selectors))
      << GetParam().page;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Selectors,
    ::testing::Values(
        // Generic selectors keyed by a class are never sent: the page's classes are not known.
        HostCase{"https://other.test/", {"div[id^=\"ad-\"]", "a[href*=\"track\"]"}},
        HostCase{"https://www.example.com/a", {".sidebar-ad", ".promo"}},
        HostCase{"https://shop.example.com/", {".sidebar-ad"}},
        HostCase{"https://www.google.co.uk/", {"div[id^=\"ad-\"]", "a[href*=\"track\"]", ".g-ad"}},
        HostCase{"https://xn--e1afmkfd.xn--p1ai/",
                 {"div[id^=\"ad-\"]", "a[href*=\"track\"]", ".ru-ad"}},
        HostCase{"https://news.test/",
                 {"div[id^=\"ad-\"]", "a[href*=\"track\"]", ".legit:not(.keep) > span"}},
        HostCase{"https://quiet.test/", {}}, HostCase{"https://plain.test/", {".plain-ad"}},
        HostCase{"not an address", {}}));

std::vector<std::string> script_selectors(const std::string& script) {
  // 18 is the length of the text searched for, so start lands on the first character of the JSON
  // array.
  size_t start = script.find("const selectors = ") + 18;
  // JSON writes a newline inside a string as an escape, so a raw ";\n" cannot occur within a
  // selector and cut the array short.
  size_t end = script.find(";\n", start);
  auto parsed = json::parse_value(script.substr(start, end - start));
  EXPECT_TRUE(parsed.ok());
  std::vector<std::string> out;
  for (const json::Value& item : parsed->as_array()) out.push_back(item.as_string());
  return out;
}

TEST(HidingScript, BuiltInSelectorsAloneInByteOrder) {
  auto engine = FilterEngine::build("");
  std::vector<std::string> selectors =
      script_selectors(cosmetic_filter_script(*engine, "https://site.test/"));
  // Byte order puts '.' before '[' before 'i', and '-' before letters, hence .ad-slot ahead of
  // .adsbygoogle. Vector equality checks the order too.
  std::vector<std::string> expected = {
      ".ad-slot",
      ".adsbygoogle",
      ".advertisement",
      ".advertising",
      "[data-ad-slot]",
      "[data-ad-unit]",
      "[id^=\"div-gpt-ad\"]",
      "[id^=\"google_ads_\"]",
      "iframe[src*=\"doubleclick.net\"]",
      "iframe[src*=\"googlesyndication.com\"]",
      "iframe[src*=\"outbrain.com\"]",
      "iframe[src*=\"taboola.com\"]",
  };
  EXPECT_EQ(selectors, expected);
}

TEST(HidingScript, EngineSelectorsAreMergedOnceEscapedAndCapped) {
  std::string rules = "site.test##.adsbygoogle\nsite.test##a[title=\"say \\\"hi\\\"\"]\n";
  for (int i = 0; i < 7000; ++i) rules += "site.test##.n" + std::to_string(i) + "\n";
  auto engine = FilterEngine::build(rules);
  std::string script = cosmetic_filter_script(*engine, "https://site.test/");
  std::vector<std::string> selectors = script_selectors(script);
  // 7,002 rules go in; the bounds leave room for 5,000 selectors from the engine plus the twelve
  // built-in ones.
  EXPECT_LE(selectors.size(), 5012u);
  EXPECT_GE(selectors.size(), 5000u);
  // This selector is both built in and named by a rule.
  EXPECT_EQ(std::count(selectors.begin(), selectors.end(), ".adsbygoogle"), 1);
  EXPECT_TRUE(std::is_sorted(selectors.begin(), selectors.end()));

  // A list far below the cap, so the quoted selector cannot be missing just because the cap
  // dropped it.
  auto small = FilterEngine::build("site.test##a[title=\"say \\\"hi\\\"\"]\n");
  std::vector<std::string> escaped =
      script_selectors(cosmetic_filter_script(*small, "https://site.test/"));
  EXPECT_NE(std::find(escaped.begin(), escaped.end(), "a[title=\"say \\\"hi\\\"\"]"),
            escaped.end());
}

TEST(HidingScript, InstallsOnceAndAgainAfterRemoval) {
  auto engine = FilterEngine::build("");
  std::string script = cosmetic_filter_script(*engine, "https://site.test/");
  EXPECT_NE(script.find("window.__kavriContentBlockerInstalled"), std::string::npos);
  EXPECT_NE(script.find("style[data-kavri-content-blocker]"), std::string::npos);
  // The DOM maps dataset.kavriContentBlocker to the attribute data-kavri-content-blocker, so the
  // style element marked here is the one the selector above finds. The two spellings must change
  // together.
  EXPECT_NE(script.find("style.dataset.kavriContentBlocker = 'true'"), std::string::npos);
  EXPECT_NE(script.find(" { display: none !important; visibility: hidden !important; }"),
            std::string::npos);
  EXPECT_NE(script.find("'readystatechange', install"), std::string::npos);
  EXPECT_NE(script.find("childList: true"), std::string::npos);
}

}  // namespace
}  // namespace kavri::content_blocker
