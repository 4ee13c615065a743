// Every filter of the request cases in testdata/adblock, built alone into an engine, must match
// its request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/repository_data.h"
#include "content_blocker/filter_engine.h"
#include "json/parse.h"
#include "json/value.h"

namespace kavri::content_blocker {
namespace {

// The key must be present, since the result of find is dereferenced unchecked. The returned
// reference is only good while the parsed document lives, which here is until the end of the test.
const std::string& text_of(const json::Value& object, std::string_view key) {
  return object.find(key)->as_string();
}

TEST(RequestCases, EveryListedFilterMatchesItsRequestOnItsOwn) {
  const auto text = kavri::testing::read_repository_file("testdata/adblock/requests.json");
  ASSERT_TRUE(text.ok()) << text.error().message;
  auto cases = json::parse_value(*text);
  ASSERT_TRUE(cases.ok()) << cases.error().message;
  size_t checked = 0;
  // Misses are collected instead of asserted one by one, so a single run prints every filter that
  // fails.
  std::vector<std::string> failures;
  for (const json::Value& request : cases->as_array()) {
    const std::string& url = text_of(request, "url");
    const std::string& source = text_of(request, "sourceUrl");
    auto type = request_type_from_name(text_of(request, "type"));
    ASSERT_TRUE(type.has_value()) << text_of(request, "type");
    for (const json::Value& filter : request.find("filters")->as_array()) {
      // One engine per filter: in a shared engine, another filter matching the same request could
      // hide a miss.
      auto engine = FilterEngine::build(filter.as_string());
      NetworkVerdict verdict = engine->check_all(url, source, *type);
      ++checked;
      // An exception verdict counts as a match too, so only a filter that sets neither flag is a
      // failure.
      if (!verdict.matched && !verdict.exception) {
        failures.push_back(filter.as_string() + "  <-  " + url + " from " + source + " (" +
                           text_of(request, "type") + ")");
      }
    }
  }
  std::printf("request cases: %zu of %zu filters matched their request\n",
              checked - failures.size(), checked);
  for (const std::string& failure : failures) std::printf("  FAILED %s\n", failure.c_str());
  // An empty or cut-down case file would leave failures empty and pass, so a minimum count is
  // required as well.
  EXPECT_GT(checked, 9000u);
  EXPECT_TRUE(failures.empty()) << failures.size() << " filters did not match";
}

}  // namespace
}  // namespace kavri::content_blocker
