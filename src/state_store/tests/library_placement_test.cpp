// The library through moves of its database and a full reset, as the page sees it: the same
// answer to a load after each move, an empty library after the reset.
#include <gtest/gtest.h>

#include <filesystem>

#include "database_storage/placement_commands.h"
#include "database_storage/tests/placement_fixture.h"
#include "sqlite/schema.h"
#include "state_store/library_commands.h"
#include "state_store/library_load.h"
#include "state_store/tests/library_builders.h"

namespace kavri::store {
namespace {

namespace fs = std::filesystem;

class LibraryPlacementTest : public storage::testing::PlacementTest {
 protected:
  // Runs the base set-up first, since it prepares the fake services and the chosen folder that the
  // tests go on to use.
  void SetUp() override {
    PlacementTest::SetUp();
    // The flag is not tied to a database, so a value left by an earlier test would describe
    // another file.
    set_schema_ready(false);
  }
  void TearDown() override { set_schema_ready(false); }
  // A failed load gives "error: " and the message instead of JSON, so one string comparison covers
  // both outcomes.
  std::string load() { return answer(load_persisted_state(fake_.services, true)); }
};

TEST_F(LibraryPlacementTest, LoadsTheSameLibraryAfterEachMoveAndNothingAfterAReset) {
  const std::string empty = load();
  PersistedState state = testing::valid_state();
  state.folders = {testing::make_folder("d", "Новости", 0)};
  state.feeds = {testing::make_feed("f", "d")};
  state.articles = {testing::make_article("f", "1", "2024-01-01", "body")};
  ASSERT_EQ(answer(save_persisted_state(fake_.services, state)), "null");
  // The baseline is a load rather than the built state, so later checks compare one load with
  // another.
  const std::string saved = load();

  // A search limited to position 0 asks whether the answer starts with an object; an "error: "
  // text gives npos instead.
  ASSERT_EQ(answer(storage::relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
  EXPECT_EQ(load(), saved);
  // A change made in the chosen folder travels back with the library.
  PersistedChanges changes = testing::valid_changes();
  changes.upsert_folders = {testing::make_folder("e", "Ещё", 1)};
  ASSERT_EQ(answer(apply_persisted_changes(fake_.services, changes)), "null");
  const std::string changed = load();
  // Without this, a lost change would make both texts equal and the check after the move back
  // would prove nothing.
  ASSERT_NE(changed, saved);
  ASSERT_EQ(answer(storage::restore_default_database_location(fake_.services)).rfind("{", 0), 0u);
  EXPECT_EQ(load(), changed);

  ASSERT_EQ(answer(storage::reset_all_known_database_data(fake_.services)), "null");
  // Checked before the next load, which is what sets the schema flag again.
  EXPECT_FALSE(fs::exists(chosen_ + "/kavri-v3.db"));
  EXPECT_EQ(load(), empty);
  EXPECT_TRUE(schema_ready());
}

TEST_F(LibraryPlacementTest, NeverCreatesAnEmptyLibraryInPlaceOfAMissingChosenOne) {
  ASSERT_EQ(load().rfind("{", 0), 0u);
  ASSERT_EQ(answer(storage::relocate_database(fake_.services, chosen_)).rfind("{", 0), 0u);
  fs::remove(chosen_ + "/kavri-v3.db");
  EXPECT_EQ(load(),
            "error: Файл пользовательской базы не найден. Автоматически создавать пустую базу "
            "вместо него небезопасно.");
  EXPECT_FALSE(fs::exists(chosen_ + "/kavri-v3.db"));
}

}  // namespace
}  // namespace kavri::store
