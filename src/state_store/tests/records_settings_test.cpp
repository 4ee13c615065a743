/*
 * Checks how UI preferences and backup settings are read from JSON and written back, in the object
 * form and in the array form. A test takes a valid fixture value, often changes it with `with` or
 * `without`, and decodes it through read_ui or read_backup. message_of turns the result into text,
 * which is compared with an exact error message or with "(read)" for success, so one table can mix
 * accepted and refused values. The last test calls the decoders of the per-source maps directly,
 * without a record around them.
 */
#include "state_store/records_settings.h"

#include <gtest/gtest.h>

#include "state_store/tests/record_fixtures.h"

namespace kavri::store {
namespace {

using testing::backup_value;
using testing::message_of;
using testing::parsed;
using testing::ui_elements;
using testing::ui_value;
using testing::with;
using testing::without;

struct Case {
  json::Value value;
  std::string message;
};

Result<UiPreferences> read_ui(const json::Value& value) {
  return json::record_from_value<UiPreferences>(value);
}

Result<BackupSettings> read_backup(const json::Value& value) {
  return json::record_from_value<BackupSettings>(value);
}

TEST(UiPreferencesRecord, AbsentDefaultedKeysTakeTheirDefaults) {
  auto ui = read_ui(ui_value());
  ASSERT_TRUE(ui.ok());
  EXPECT_TRUE(ui->refresh_feeds_on_startup);
  EXPECT_TRUE(ui->periodic_refresh_enabled);
  EXPECT_TRUE(ui->ad_block_enabled);
  EXPECT_TRUE(ui->darken_websites);
  EXPECT_TRUE(ui->remember_source_view_modes);
  EXPECT_EQ(ui->refresh_interval_minutes, 30);
  EXPECT_TRUE(ui->source_view_modes.empty());
  // Unlike the fields above, textScale is a required key, so this 1.0 comes from the fixture and
  // not from a default.
  EXPECT_EQ(ui->text_scale, 1.0);
  // The full text pins the order of the keys as well as their values. The array form counts its
  // elements in this same order, from locale at 0 to sidebarFoldersHeight at 26.
  EXPECT_EQ(
      json::record_to_json(*ui),
      R"({"locale":"ru","starterCatalogSeen":false,"feedDensity":"comfortable","groupSimilar":true,)"
      R"("refreshFeedsOnStartup":true,"periodicRefreshEnabled":true,"refreshIntervalMinutes":30,)"
      R"("sourcesPaneWidth":235,"articlesPaneWidth":430,"textScale":1.0,"lightScheme":"light-classic",)"
      R"("darkScheme":"dark-terminal","adBlockEnabled":true,"darkenWebsites":true,)"
      R"("sourceWebsiteDarkModes":{},"sourceWebsiteAudioModes":{},"sourceWebsiteMobileModes":{},)"
      R"("sourceWebsiteAdBlockModes":{},"rememberSourceViewModes":true,"sourceViewModes":{},)"
      R"("cacheLimitMb":1024,"hotkeysEnabled":true,"fontChoice":"pt-mono","systemFontFamily":"Consolas",)"
      R"("sidebarFeedHeight":128,"sidebarLibraryHeight":92,"sidebarFoldersHeight":150})");
}

TEST(UiPreferencesRecord, ReadsOnlyItsKinds) {
  // Reading checks kinds, not values: an interval of 45 is read here, while
  // validate_state_snapshot refuses it. A default stands in for an absent key, not for an explicit
  // null, and 30.0 is no integer even though it has no fraction. Keys match by exact case, so
  // TextScale leaves textScale missing and AdBlockEnabled is passed over as unknown.
  const Case cases[] = {
      {without(ui_value(), "hotkeysEnabled"), "missing field `hotkeysEnabled`"},
      {with(ui_value(), "refreshIntervalMinutes", nullptr), "invalid type: null, expected i64"},
      {with(ui_value(), "refreshIntervalMinutes", 30.0),
       "invalid type: floating point `30.0`, expected i64"},
      {with(ui_value(), "refreshIntervalMinutes", 45), "(read)"},
      {with(ui_value(), "sourcesPaneWidth", 235.5),
       "invalid type: floating point `235.5`, expected i64"},
      {with(ui_value(), "sourcesPaneWidth", -5), "(read)"},
      {with(ui_value(), "textScale", "1"), R"(invalid type: string "1", expected f64)"},
      {with(ui_value(), "sourceViewModes", nullptr), "invalid type: null, expected a map"},
      {with(ui_value(), "sourceViewModes", parsed(R"({"a":3})")),
       "invalid type: integer `3`, expected a string"},
      {with(ui_value(), "sourceViewModes", parsed(R"({"a":"anything"})")), "(read)"},
      {with(ui_value(), "sourceWebsiteDarkModes", parsed(R"({"a":null})")),
       "invalid type: null, expected a boolean"},
      {with(ui_value(), "sourceWebsiteAudioModes", parsed("[]")),
       "invalid type: sequence, expected a map"},
      {with(ui_value(), "adBlockEnabled", nullptr), "invalid type: null, expected a boolean"},
      {with(without(ui_value(), "textScale"), "TextScale", 1), "missing field `textScale`"},
      {with(ui_value(), "AdBlockEnabled", false), "(read)"},
      // A wrong member inside a map comes before a missing key.
      {with(without(ui_value(), "locale"), "sourceViewModes", parsed(R"({"a":1})")),
       "invalid type: integer `1`, expected a string"},
      {parsed("{}"), "missing field `locale`"},
      {parsed("null"), "invalid type: null, expected struct UiPreferences"},
      {parsed(R"("x")"), R"(invalid type: string "x", expected struct UiPreferences)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(read_ui(c.value)), c.message) << json::to_json_text(c.value);
  }
  // Being read does not show what became of the misspelt key, so this looks at the field: it keeps
  // its default of true despite the false given. The empty text is a valid map key.
  auto ui = read_ui(with(with(ui_value(), "AdBlockEnabled", false), "sourceWebsiteDarkModes",
                         parsed(R"({"":true})")));
  ASSERT_TRUE(ui.ok());
  EXPECT_TRUE(ui->ad_block_enabled);
  EXPECT_EQ(ui->source_website_dark_modes.at(""), true);
}

TEST(UiPreferencesRecord, SkipsTheZoomLevelsAndNeverWritesThem) {
  auto ui = read_ui(with(ui_value(), "sourceWebsiteZoomLevels", parsed(R"({"f":1.5})")));
  ASSERT_TRUE(ui.ok());
  EXPECT_EQ(json::record_to_json(*ui).find("Zoom"), std::string::npos);
}

TEST(UiPreferencesRecord, ArrayFormLengths) {
  // The length each prefix of the 27 valid elements is refused with: the position of the first
  // required field it lacks, defaulted runs 4..6 and 12..19 (from 0) being filled in.
  const json::Value all = ui_elements();
  for (std::size_t n = 0; n <= 28; ++n) {
    json::Value::Array elements(
        all.as_array().begin(),
        all.as_array().begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, 27)));
    if (n == 28) elements.push_back(true);
    std::string expected;
    if (n == 27) {
      expected = "(read)";
    } else if (n == 28) {
      expected = "invalid length 28, expected fewer elements in array";
    } else {
      // The message names the index of the first required element that is lacking, not the array's
      // length. With n = 5, elements 5 and 6 are defaulted, so 7 is reported; with n = 13,
      // elements 13 to 19 are, so 20 is. Outside these runs element n is itself required and n is
      // reported.
      std::size_t position = n;
      if (n >= 4 && n <= 7) position = 7;
      if (n >= 12 && n <= 20) position = 20;
      expected = "invalid length " + std::to_string(position) +
                 ", expected struct UiPreferences with 27 elements";
    }
    EXPECT_EQ(message_of(read_ui(json::Value(std::move(elements)))), expected) << n;
  }
  json::Value null_map = all;
  // Index 14 is sourceWebsiteDarkModes. It lies in a defaulted run, but a null in its place counts
  // as a given value of the wrong kind.
  null_map.as_array()[14] = nullptr;
  EXPECT_EQ(message_of(read_ui(null_map)), "invalid type: null, expected a map");
}

TEST(BackupSettingsRecord, ReadsBothForms) {
  // lastBackupAt may be null in both forms, yet the array form has to carry it: [true,"d"] is
  // refused with length 2 and [true,"d",null] is read.
  const Case cases[] = {
      {backup_value(), "(read)"},
      {parsed(R"({"automatic":true})"), "missing field `directory`"},
      {with(backup_value(), "lastBackupAt", 5), "invalid type: integer `5`, expected a string"},
      {with(backup_value(), "directory", nullptr), "invalid type: null, expected a string"},
      {parsed("null"), "invalid type: null, expected struct BackupSettings"},
      {parsed(R"([true,"d"])"), "invalid length 2, expected struct BackupSettings with 3 elements"},
      {parsed(R"([true,"d",null])"), "(read)"},
      {parsed(R"([true,"d",null,1])"), "invalid length 4, expected fewer elements in array"},
      {parsed("{}"), "missing field `automatic`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of(read_backup(c.value)), c.message) << json::to_json_text(c.value);
  }
  auto backup = read_backup(backup_value());
  ASSERT_TRUE(backup.ok());
  EXPECT_FALSE(backup->last_backup_at.has_value());
  // An empty optional is written as null; the key is not left out.
  EXPECT_EQ(json::record_to_json(*backup),
            R"({"automatic":false,"directory":"","lastBackupAt":null})");
}

// The per-source maps of UiPreferences, read by the kinds its fields name.
TEST(MapReaders, TakeKeysAsTheyComeAndRefuseOtherValues) {
  using json::decode_value;
  // B and b stay two keys, which with the empty one gives 3.
  auto flags = decode_value<json::kind::FlagMap>(parsed(R"({"":true,"B":false,"b":true})"));
  ASSERT_TRUE(flags.ok());
  EXPECT_EQ(flags->size(), 3u);
  // One wrong value refuses the whole map, and the error does not say under which key it was.
  EXPECT_EQ(message_of(decode_value<json::kind::FlagMap>(parsed(R"({"a":true,"b":"no"})"))),
            R"(invalid type: string "no", expected a boolean)");
  auto texts = decode_value<json::kind::TextMap>(parsed(R"({"f":"reader"})"));
  ASSERT_TRUE(texts.ok());
  EXPECT_EQ(texts->at("f"), "reader");
  EXPECT_EQ(message_of(decode_value<json::kind::TextMap>(parsed(R"({"f":false})"))),
            "invalid type: boolean `false`, expected a string");
}

}  // namespace
}  // namespace kavri::store
