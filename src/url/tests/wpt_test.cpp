// The URL parsing and host-to-ASCII conformance data of the web-platform-tests project, run in
// full. Each case that fails is named with what differed; the summary line gives the count.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/repository_data.h"
#include "url/percent_encode.h"
#include "url/url.h"

namespace kavri::url {
namespace {

using nlohmann::json;

// The cases of NAME, kept in the repository; a missing file fails the test with its path (and no
// case runs) instead of failing on an empty parse.
json load(const std::string& name) {
  const auto text = kavri::testing::read_repository_file("testdata/wpt-url/" + name);
  if (!text.ok()) {
    ADD_FAILURE() << text.error().message;
    return json::array();
  }
  return json::parse(*text);
}

std::string quoted(const std::string& s) { return json(s).dump(); }

// Empty when the parse matches the case, else what differed.
std::string check_case(const json& c) {
  const std::string input = c["input"].get<std::string>();
  Result<Url> parsed = make_error("not run");
  if (c["base"].is_null()) {
    parsed = Url::parse(input);
  } else {
    parsed = Url::parse(input, c["base"].get<std::string>());
  }
  if (c.value("failure", false)) {
    return parsed ? "parsed as " + quoted(parsed->href()) + ", expected failure" : "";
  }
  if (!parsed) return "failed (" + parsed.error().message + ")";
  const Url& url = *parsed;
  std::ostringstream diff;
  auto compare = [&](const char* key, std::string_view actual) {
    if (!c.contains(key)) return;
    std::string expected = c[key].get<std::string>();
    if (actual != expected) {
      diff << key << " " << quoted(std::string(actual)) << " != " << quoted(expected) << "; ";
    }
  };
  compare("href", url.href());
  compare("origin", url.origin());
  compare("protocol", url.protocol());
  compare("username", url.username());
  compare("password", url.password());
  compare("host", url.host());
  compare("hostname", url.hostname());
  compare("port", url.port());
  compare("pathname", url.pathname());
  compare("search", url.search());
  compare("hash", url.hash());
  if (c.contains("searchParams")) {
    compare("searchParams",
            serialize_form_urlencoded(parse_form_urlencoded(url.query().value_or(""))));
  }
  // A serialization parses back to itself.
  if (auto again = Url::parse(url.href()); !again || again->href() != url.href()) {
    diff << "reparse of href differs; ";
  }
  return diff.str();
}

TEST(WptUrl, EveryParserCasePasses) {
  json cases = load("urltestdata.json");
  int total = 0;
  int passed = 0;
  for (const json& c : cases) {
    if (!c.is_object()) continue;
    ++total;
    std::string diff = check_case(c);
    if (diff.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << quoted(c["input"].get<std::string>()) << " base "
                    << c["base"].dump() << ": " << diff;
    }
  }
  std::cout << "urltestdata.json: " << passed << " of " << total << " cases pass\n";
  EXPECT_GT(total, 800);
}

TEST(WptUrl, EveryToAsciiCasePasses) {
  json cases = load("toascii.json");
  int total = 0;
  int passed = 0;
  for (const json& c : cases) {
    if (!c.is_object()) continue;
    ++total;
    const std::string input = c["input"].get<std::string>();
    auto parsed = Url::parse("https://" + input + "/x");
    std::string diff;
    if (c["output"].is_null()) {
      if (parsed) diff = "parsed with host " + quoted(std::string(parsed->host()));
    } else if (!parsed) {
      diff = "failed (" + parsed.error().message + ")";
    } else {
      const std::string expected = c["output"].get<std::string>();
      if (parsed->host() != expected || parsed->hostname() != expected ||
          parsed->pathname() != "/x" || parsed->href() != "https://" + expected + "/x") {
        diff = "host " + quoted(std::string(parsed->host())) + " != " + quoted(expected);
      }
    }
    if (diff.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input " << quoted(input) << ": " << diff;
    }
  }
  std::cout << "toascii.json: " << passed << " of " << total << " cases pass\n";
  EXPECT_GT(total, 80);
}

}  // namespace
}  // namespace kavri::url
