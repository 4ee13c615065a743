/*
 * Runs the region lookup over a table of locale settings, each served from a map instead of the
 * process environment, so the results do not depend on the machine that runs the test.
 */
#include "system_region/system_region.h"

#include <gtest/gtest.h>

#include <map>

namespace kavri::system_region {
namespace {

// The returned function owns the map. A name missing from it reads as unset, while an empty string
// reads as set but empty; the table needs both.
EnvironmentLookup fake(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(GetSystemRegion, Table) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{{"LANG", "ru_RU.UTF-8"}}, "RU"},
      {{{"LANG", "en_001.UTF-8"}}, "001"},
      {{{"LANG", "de_at"}}, "AT"},
      {{{"LANG", "sr_RS@latin"}}, "RS"},
      {{{"LANG", "C"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{}, ""},
      {{{"LANG", "ru_"}}, ""},
      {{{"LANG", "xx_R/U"}}, ""},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU"}}, "FR"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU"}}, "DE"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ru_RU"}}, "RU"},
      // The first non-empty one decides, even when it names no territory.
      {{{"LC_ALL", "C"}, {"LANG", "ru_RU"}}, ""},
  };
  for (const Case& c : cases) {
    std::string label;
    // Lists the variables of the row, since all rows share one expectation.
    for (const auto& [k, v] : c.vars) label += k + "=" + v + " ";
    EXPECT_EQ(get_system_region(fake(c.vars)), c.expected) << label;
  }
}

}  // namespace
}  // namespace kavri::system_region
