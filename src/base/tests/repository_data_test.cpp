// The suites' data comes from the repository; a file that is missing must say which one, so a
// suite fails with that instead of with a parse error of an empty text.
#include "base/testing/repository_data.h"

#include <gtest/gtest.h>

namespace kavri::testing {
namespace {

TEST(RepositoryData, AMissingFileIsAnErrorNamingIt) {
  const auto missing = read_repository_file("testdata/no-such-cases.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.error().message,
      "test data missing: " + repository_path("testdata/no-such-cases.json") + " cannot be opened");
}

TEST(RepositoryData, EveryConformanceFileTheSuitesReadIsInTheRepository) {
  for (const char* file : {"testdata/wpt-url/urltestdata.json", "testdata/wpt-url/toascii.json",
                           "testdata/adblock/requests.json"}) {
    const auto text = read_repository_file(file);
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text->front(), '[') << file;
  }
}

}  // namespace
}  // namespace kavri::testing
