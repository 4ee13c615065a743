#include "app/library_read_ahead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/tests/dispatch_fixture.h"

namespace kavri::app {
namespace {

using ::testing::StartsWith;

constexpr char kEmptyLibrary[] = R"({"folders":[])";

// The library is read as at start (the lane's first place); the database can then be made
// unreadable behind it, so that only a load that reads it anew fails.
class ReadAheadTest : public testing::DispatchTest {
 protected:
  void read_ahead() {
    services_.read_ahead = &ahead_;
    ahead_.begin(lane_, fake_.services);
    tasks_.run_all();
  }
  std::filesystem::path database() const { return std::filesystem::path(home_) / "kavri-v3.db"; }
  void break_database() const {
    std::ofstream(database(), std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
  }
  std::string load(const char* arguments = "{}") {
    return dispatch("load_persisted_state", arguments).answer.value_or("none");
  }

  LibraryReadAhead ahead_;
};

TEST_F(ReadAheadTest, TheFirstLoadTakesTheReadAndEveryLaterLoadReadsTheDatabase) {
  read_ahead();
  break_database();
  EXPECT_THAT(load(), StartsWith(kEmptyLibrary));
  EXPECT_THAT(load(), StartsWith("error: "));
}

struct FirstCommand {
  const char* name;
  const char* arguments;
};

class ReadAheadLetGo : public ReadAheadTest, public ::testing::WithParamInterface<FirstCommand> {};

// Any other command first may change what was read; a load that asks for every body, or whose
// arguments cannot be read, does not take a read without them.
TEST_P(ReadAheadLetGo, WhenTheFirstDatabaseCommandCannotTakeIt) {
  read_ahead();
  (void)dispatch(GetParam().name, GetParam().arguments);
  break_database();
  EXPECT_THAT(load(), StartsWith("error: "));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadAheadLetGo,
    ::testing::Values(FirstCommand{"get_database_location", "{}"},
                      FirstCommand{"load_persisted_state", R"({"includeAllBodies":true})"},
                      FirstCommand{"load_persisted_state", R"({"includeAllBodies":"yes"})"}));

TEST_F(ReadAheadTest, AFailedReadLeavesTheLoadToReadTheDatabase) {
  std::filesystem::create_directories(database().parent_path());
  break_database();
  read_ahead();
  std::filesystem::remove(database());
  EXPECT_THAT(load(), StartsWith(kEmptyLibrary));
}

TEST_F(ReadAheadTest, ACommandOutsideTheDatabaseLeavesTheReadToTheLoad) {
  read_ahead();
  EXPECT_EQ(dispatch("get_system_region", "{}").answer, "\"RU\"");
  break_database();
  EXPECT_THAT(load(), StartsWith(kEmptyLibrary));
}

}  // namespace
}  // namespace kavri::app
