// Every filter of the shared request cases, built alone into an engine, must match its request.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content_blocker/filter_engine.h"
#include "content_blocker/json_text.h"

namespace kavri::content_blocker {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

const json::Value* member(const json::Value& object, std::string_view key) {
  for (const auto& [name, value] : object.members) {
    if (name == key) return &value;
  }
  return nullptr;
}

TEST(RequestCases, EveryListedFilterMatchesItsRequestOnItsOwn) {
  std::string text = read_file(KAVRI_SHARED_DIR "/testdata/adblock/requests.json");
  ASSERT_FALSE(text.empty());
  auto cases = json::parse(text);
  ASSERT_TRUE(cases.ok()) << cases.error().message;
  size_t checked = 0;
  std::vector<std::string> failures;
  for (const json::Value& request : cases->items) {
    const std::string& url = member(request, "url")->text;
    const std::string& source = member(request, "sourceUrl")->text;
    auto type = request_type_from_name(member(request, "type")->text);
    ASSERT_TRUE(type.has_value()) << member(request, "type")->text;
    for (const json::Value& filter : member(request, "filters")->items) {
      auto engine = FilterEngine::build(filter.text);
      NetworkVerdict verdict = engine->check_all(url, source, *type);
      ++checked;
      if (!verdict.matched && !verdict.exception) {
        failures.push_back(filter.text + "  <-  " + url + " from " + source + " (" +
                           member(request, "type")->text + ")");
      }
    }
  }
  std::printf("request cases: %zu of %zu filters matched their request\n",
              checked - failures.size(), checked);
  for (const std::string& failure : failures) std::printf("  FAILED %s\n", failure.c_str());
  EXPECT_GT(checked, 9000u);
  EXPECT_TRUE(failures.empty()) << failures.size() << " filters did not match";
}

}  // namespace
}  // namespace kavri::content_blocker
