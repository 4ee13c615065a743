// EasyList and EasyPrivacy as Debian ships them (webext-ublock-origin-firefox, listed in
// scripts/deps/adblock.apt): the engine must take the real lists and decide well-known requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "content_blocker/filter_engine.h"

namespace kavri::content_blocker {
namespace {

// Loads two large published filter lists from an installed package into one engine, then checks
// that few rules are skipped, that familiar requests are decided as expected, and that hiding
// selectors differ by host. The engine is built once before the first test and shared by all of
// them, since they only read it. The lists change with the package, so the tests use wide bounds
// and a few stable entries instead of exact counts.
constexpr const char* kListFolder =
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
    "uBlock0@raymondhill.net/assets/thirdparties/easylist/";

// A file that cannot be opened gives an empty string and no error; the size checks in
// SetUpTestSuite are what notice it.
std::string read_list(const char* name) {
  std::ifstream in(std::string(kListFolder) + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class RealLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string easylist = read_list("easylist.txt");
    std::string easyprivacy = read_list("easyprivacy.txt");
    // A failed assertion returns from this function at once, so no engine is built from missing or
    // cut-off lists.
    ASSERT_GT(easylist.size(), 1000000u) << "install webext-ublock-origin-firefox";
    ASSERT_GT(easyprivacy.size(), 500000u);
    // These views point into the two local strings, which are gone when this function returns, so
    // the engine must not depend on them later.
    std::string_view lists[] = {easylist, easyprivacy};
    engine_ = new std::shared_ptr<const FilterEngine>(FilterEngine::build(lists));
  }
  // If setup stopped early the pointer is still null, and deleting null does nothing.
  static void TearDownTestSuite() { delete engine_; }
  static const std::shared_ptr<const FilterEngine>* engine_;
};
const std::shared_ptr<const FilterEngine>* RealLists::engine_ = nullptr;

TEST_F(RealLists, NearlyEveryRuleIsTaken) {
  const FilterEngineStats& stats = (*engine_)->stats();
  EXPECT_GT(stats.network_rules, 90000u);
  EXPECT_GT(stats.cosmetic_rules, 9000u);
  const size_t all =
      stats.network_rules + stats.cosmetic_rules + stats.inert_rules + stats.skipped_rules;
  // Multiplying avoids a rounded division: with 100,000 rules in all, 999 skipped pass and 1,000
  // fail.
  EXPECT_LT(stats.skipped_rules * 100, all) << "more than 1% of the rules were skipped";
}

TEST_F(RealLists, DecideWellKnownRequests) {
  struct Request {
    const char* url;
    const char* source;
    RequestType type;
    bool blocked;
  };
  // Half of these must be refused and half let through, so an engine that blocks everything fails
  // as surely as one that blocks nothing.
  const Request requests[] = {
      {"https://www.google-analytics.com/analytics.js", "https://news.test/", RequestType::kScript,
       true},
      {"https://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js", "https://news.test/",
       RequestType::kScript, true},
      {"https://securepubads.g.doubleclick.net/tag/js/gpt.js", "https://news.test/",
       RequestType::kScript, true},
      {"https://news.test/assets/site.css", "https://news.test/", RequestType::kStylesheet, false},
      {"https://news.test/articles/2026/story.html", "", RequestType::kDocument, false},
      {"https://cdn.jsdelivr.net/npm/react@18/umd/react.production.min.js", "https://news.test/",
       RequestType::kScript, false},
  };
  for (const Request& request : requests) {
    EXPECT_EQ((*engine_)->should_block(request.url, request.source, request.type), request.blocked)
        << request.url;
  }
}

TEST_F(RealLists, HidingSelectorsPerHost) {
  std::vector<std::string> bbc = (*engine_)->cosmetic_selectors("https://www.bbc.com/news");
  EXPECT_THAT(bbc, ::testing::Contains("#leaderboard-aside-content"));
  // plain.test is a reserved test name, so it serves as the measure of what a host gets from
  // generic rules alone.
  std::vector<std::string> other = (*engine_)->cosmetic_selectors("https://plain.test/");
  EXPECT_THAT(other, ::testing::Not(::testing::Contains("#leaderboard-aside-content")));
  EXPECT_LT(other.size(), bbc.size());
  EXPECT_LT(bbc.size(), 5000u);
  // $generichide on the page leaves only the selectors written for it.
  std::vector<std::string> gmail = (*engine_)->cosmetic_selectors("https://gmail.com/");
  EXPECT_LT(gmail.size(), other.size());
}

}  // namespace
}  // namespace kavri::content_blocker
