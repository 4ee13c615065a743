/*
 * Checks the answers of two placement commands: choosing a folder and describing where the
 * database is. Both answer JSON text, which the tests compare whole, so key order and escaping are
 * part of what is fixed here. A scripted dialog stands in for the picker, and fake services point
 * the data root at a temporary folder.
 */
#include "database_storage/placement_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"
#include "database_storage/tests/scripted_folder_dialog.h"

namespace kavri::storage {
namespace {

namespace fs = std::filesystem;

using testing::ScriptedFolderDialog;

// With no answer set the dialog counts as cancelled and the command gives JSON null. The second
// path does not have to exist: its quotes are escaped and its 0xFF byte becomes U+FFFD. Each call
// asks the dialog once, hence two titles.
TEST(PlacementCommands, ChoosingAFolderAnswersItsPathTextUnchecked) {
  ScriptedFolderDialog dialog;
  EXPECT_EQ(choose_database_directory(dialog).value(), "null");
  dialog.answer = "/media/usb/Папка \"x\"/\xff";
  EXPECT_EQ(choose_database_directory(dialog).value(),
            "\"/media/usb/Папка \\\"x\\\"/\xEF\xBF\xBD\"");
  EXPECT_EQ(dialog.titles,
            (std::vector<std::string>{"Папка локальной базы KAVRI", "Папка локальной базы KAVRI"}));
}

TEST(PlacementCommands, DescribesTheLocationOrAnswersWhyItCannot) {
  kavri::testing::TempFolder temp;
  testing::FakePlacement fake;
  fake.roots.roaming = temp.file("data");
  auto info = get_database_location(fake.services);
  ASSERT_TRUE(info.ok()) << info.error().message;
  // This must come after the command: canonical throws for a folder that does not exist, and the
  // test itself never creates this one.
  const std::string home = fs::canonical(temp.file("data/ru.kavri.app")).string();
  EXPECT_EQ(info.value(), "{\"path\":\"" + home + "/kavri-v3.db\",\"directory\":\"" + home +
                              "\",\"defaultDirectory\":\"" + home +
                              "\",\"isDefault\":true,\"exists\":false,\"sizeBytes\":0}");
  // A lone bracket is not complete JSON, so the command must report the damaged settings file
  // instead of falling back to the default location.
  kavri::testing::write_test_file(home + "/database-location-v1.json", "[");
  EXPECT_EQ(get_database_location(fake.services).error().message,
            "Файл настройки расположения базы повреждён.");
}

}  // namespace
}  // namespace kavri::storage
