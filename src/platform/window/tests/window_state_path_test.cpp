#include <gtest/gtest.h>

#include "platform/window/window_state_hook.h"

namespace kavri::platform {
namespace {

TEST(WindowStatePath, FollowsTheStateFolderRules) {
  struct Case {
    const char* state_home;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/state", "/home/u", "/tmp/state/ru.kavri.app/window-state-v1.json"},
      {"/tmp/state/", "/home/u", "/tmp/state/ru.kavri.app/window-state-v1.json"},
      {nullptr, "/home/u", "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
      {"", "/home/u", "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
      // A relative value is ignored rather than read against the working folder.
      {"state", "/home/u", "/home/u/.local/state/ru.kavri.app/window-state-v1.json"},
  };
  for (const Case& c : cases) {
    Result<std::string> path = window_state_file_path(c.state_home, c.home);
    ASSERT_TRUE(path.ok()) << (c.state_home ? c.state_home : "(null)");
    EXPECT_EQ(*path, c.expected);
  }
}

TEST(WindowStatePath, FailsWithoutAnAbsoluteHome) {
  EXPECT_FALSE(window_state_file_path(nullptr, nullptr).ok());
  EXPECT_FALSE(window_state_file_path("relative", "also-relative").ok());
}

}  // namespace
}  // namespace kavri::platform
