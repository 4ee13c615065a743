/*
 * Checks how the user's base folders follow from environment variables. One parameterized test
 * puts the data, state and cache roots through the same rules, and separate tests cover the
 * runtime folder and the application's own folder. Each environment is a fixed set of variables
 * built in the test.
 */
#include "base/user_folders.h"

#include <gtest/gtest.h>

#include <functional>

namespace kavri {
namespace {

using Root = std::optional<std::string> (UserFolders::*)() const;

// One root to test: the method that answers it, the variable that sets it and its default below
// HOME. The name becomes part of the test's name.
struct RootCase {
  const char* name;
  Root root;
  const char* variable;
  const char* home_default;
};

class UserFolderRoots : public ::testing::TestWithParam<RootCase> {};

TEST_P(UserFolderRoots, AnAbsoluteVariableElseItsDefaultUnderAnAbsoluteHome) {
  const RootCase& c = GetParam();
  // Makes a new environment for each call, so no expectation sees the variables of another.
  auto root_of = [&](std::map<std::string, std::string> variables) {
    FixedEnvironment environment(std::move(variables));
    return std::invoke(c.root, UserFolders(environment));
  };
  EXPECT_EQ(root_of({{c.variable, "/x/root"}, {"HOME", "/home/u"}}), "/x/root");
  EXPECT_EQ(root_of({{"HOME", "/home/u"}}), std::string("/home/u/") + c.home_default);
  // A slash at the end of HOME must not be doubled in the result.
  EXPECT_EQ(root_of({{"HOME", "/home/u/"}}), std::string("/home/u/") + c.home_default);
  // An empty or relative value is ignored rather than read against the working folder.
  EXPECT_EQ(root_of({{c.variable, ""}, {"HOME", "/home/u"}}),
            std::string("/home/u/") + c.home_default);
  EXPECT_EQ(root_of({{c.variable, "rel"}, {"HOME", "/home/u"}}),
            std::string("/home/u/") + c.home_default);
  // With both values relative there is nothing to build on, and the answer is no folder rather
  // than a relative one.
  EXPECT_EQ(root_of({{c.variable, "rel"}, {"HOME", "home"}}), std::nullopt);
  EXPECT_EQ(root_of({}), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, UserFolderRoots,
    ::testing::Values(RootCase{"data", &UserFolders::data_home, "XDG_DATA_HOME", ".local/share"},
                      RootCase{"state", &UserFolders::state_home, "XDG_STATE_HOME", ".local/state"},
                      RootCase{"cache", &UserFolders::cache_home, "XDG_CACHE_HOME", ".cache"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserFolders, TheRuntimeFolderFallsBackToTheCacheFolder) {
  FixedEnvironment with({{"XDG_RUNTIME_DIR", "/run/user/1"}, {"HOME", "/home/u"}});
  EXPECT_EQ(UserFolders(with).runtime_dir(), "/run/user/1");
  // Without XDG_RUNTIME_DIR the answer follows the cache rules in full: XDG_CACHE_HOME wins over
  // the default below HOME, so it is "/c".
  FixedEnvironment without({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/home/u"}});
  EXPECT_EQ(UserFolders(without).runtime_dir(), "/c");
}

TEST(UserFolders, TheApplicationFolderJoinsTheIdentifier) {
  EXPECT_EQ(UserFolders::application_folder("/d"), "/d/ru.kavri.app");
  // The base may end in a slash without doubling it, and a second argument adds a folder below the
  // application's own.
  EXPECT_EQ(UserFolders::application_folder("/d/", "webkit"), "/d/ru.kavri.app/webkit");
}

}  // namespace
}  // namespace kavri
