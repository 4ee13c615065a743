/*
 * Checks which file path results from given XDG_STATE_HOME and HOME values, with no window or
 * display involved.
 */
#include <gtest/gtest.h>

#include "platform/window/window_state_hook.h"

namespace kavri::platform {
namespace {

// An absolute XDG_STATE_HOME wins, and its trailing slash is not doubled. When it is unset, empty
// or relative, the path falls back to .local/state under HOME.
TEST(WindowStatePath, FollowsTheStateFolderRules) {
  struct Case {
    std::map<std::string, std::string> variables;
    const char* expected;
  };
  const Case cases[] = {
      {{{"XDG_STATE_HOME", "/tmp/state"}, {"HOME", "/home/u"}},
       "/tmp/state/ru.kavri.app/window-state-v1.json"},
      {{{"XDG_STATE_HOME", "/tmp/state/"}, {"HOME", "/home/u"}},
       "/tmp/state/ru.kavri.app/window-state-v1.json"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
      // A relative value is ignored rather than read against the working folder.
      {{{"XDG_STATE_HOME", "state"}, {"HOME", "/home/u"}},
       "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
  };
  for (const Case& c : cases) {
    FixedEnvironment environment(c.variables);
    Result<std::string> path = window_state_file_path(UserFolders(environment));
    // Stops before an error result is dereferenced, and prints the expected path to show which row
    // failed.
    ASSERT_TRUE(path.ok()) << c.expected;
    EXPECT_EQ(*path, c.expected);
  }
}

TEST(WindowStatePath, FailsWithoutAnAbsoluteHome) {
  FixedEnvironment nothing({});
  EXPECT_FALSE(window_state_file_path(UserFolders(nothing)).ok());
  // Neither relative value is usable, so the result is an error instead of a path that depends on
  // the working folder.
  FixedEnvironment relative({{"XDG_STATE_HOME", "relative"}, {"HOME", "also-relative"}});
  EXPECT_FALSE(window_state_file_path(UserFolders(relative)).ok());
}

}  // namespace
}  // namespace kavri::platform
