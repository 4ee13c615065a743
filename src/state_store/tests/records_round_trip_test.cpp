// Every library record, generated at random, is written and read back to an equal record.
#include <gtest/gtest.h>

#include "json/record_testing.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {
namespace {

template <typename R>
class LibraryRecordRoundTrip : public ::testing::Test {};

using LibraryRecords = ::testing::Types<Folder, Feed, Article, ArticleBodyChange, BackupSettings,
                                        UiPreferences, PersistedState, PersistedChanges>;
TYPED_TEST_SUITE(LibraryRecordRoundTrip, LibraryRecords);

TYPED_TEST(LibraryRecordRoundTrip, WrittenRecordsReadBackEqual) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const auto record = json::testing::sample<TypeParam>(seed);
    EXPECT_EQ(json::testing::round_trip_failure(record), "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace kavri::store
