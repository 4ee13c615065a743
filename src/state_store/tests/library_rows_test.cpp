/*
 * Checks how stored setting texts become typed values: flag and text maps, the theme, the last
 * backup time and the interface preferences. Each decoder takes a plain map of strings, so no
 * database is needed. The cases fix what happens to malformed, empty and absent settings, which
 * yield an empty map, no value or a default rather than an error.
 */
#include "state_store/library_rows.h"

#include <gtest/gtest.h>

namespace kavri::store {
namespace {

// One member of the wrong kind empties the whole map: {"a": true, "b": 1} gives no flags, not just
// a. Of duplicate keys the last wins, and anything but whitespace after the object voids it.
TEST(SettingMaps, ReadOnlyObjectsWhoseMembersAreAllOfTheirKind) {
  const struct {
    const char* stored;
    FlagMap flags;
  } cases[] = {
      {"{}", {}},
      {" \t{\"a\": true}\n ", {{"a", true}}},
      {"{\"a\": true, \"a\": false}", {{"a", false}}},
      {"{\"a\": true, \"b\": 1}", {}},
      {"[]", {}},
      {"null", {}},
      {"{\"a\": true}x", {}},
      {"", {}},
      {"{\"a\": true} {}", {}},
  };
  for (const auto& c : cases) {
    SettingsMap settings{{"k", c.stored}};
    EXPECT_EQ(get_flag_map(settings, "k"), c.flags) << c.stored;
  }
  EXPECT_EQ(get_flag_map(SettingsMap{}, "k"), FlagMap{});
  SettingsMap texts{{"k", "{\"f\": \"reader\", \"g\": \"site\"}"}, {"bad", "{\"f\": true}"}};
  EXPECT_EQ(get_text_map(texts, "k"), (TextMap{{"f", "reader"}, {"g", "site"}}));
  EXPECT_EQ(get_text_map(texts, "bad"), TextMap{});
}

// The theme must match exactly, including case and spaces. The backup time is not checked as a
// date: "2024" is kept as it is, and only an empty text counts as absent.
TEST(SettingDecoding, ReadsTheThemeAndTheLastBackupTimeByTheirOwnRules) {
  const struct {
    const char* stored;
    std::optional<std::string> theme;
  } themes[] = {{"dark", "dark"},
                {"light", "light"},
                {"Dark", std::nullopt},
                {"dark ", std::nullopt},
                {"", std::nullopt}};
  for (const auto& c : themes) {
    EXPECT_EQ(decode_theme(SettingsMap{{"theme", c.stored}}), c.theme) << c.stored;
  }
  EXPECT_EQ(decode_theme(SettingsMap{}), std::nullopt);
  EXPECT_EQ(decode_backup_settings(SettingsMap{{"last_backup_at", ""}}).last_backup_at,
            std::nullopt);
  EXPECT_EQ(decode_backup_settings(SettingsMap{{"last_backup_at", "2024"}}).last_backup_at,
            std::optional<std::string>("2024"));
}

TEST(SettingDecoding, FillsTheStoresDefaultsForMissingSettings) {
  UiPreferences ui = decode_ui_preferences(SettingsMap{});
  EXPECT_EQ(ui.locale, "");
  EXPECT_TRUE(ui.group_similar);
  EXPECT_TRUE(ui.hotkeys_enabled);
  EXPECT_FALSE(ui.starter_catalog_seen);
  EXPECT_EQ(ui.refresh_interval_minutes, 30);
  EXPECT_EQ(ui.sources_pane_width, 235);
  EXPECT_EQ(ui.articles_pane_width, 430);
  EXPECT_EQ(ui.text_scale, 1.0);
  EXPECT_EQ(ui.cache_limit_mb, 1024);
  EXPECT_EQ(ui.sidebar_feed_height, 128);
  EXPECT_EQ(ui.sidebar_library_height, 92);
  EXPECT_EQ(ui.sidebar_folders_height, 150);
  // A leading plus sign is accepted, so "+30" gives 30, while the decimal comma in "1,25" does not
  // parse and the scale falls back to 1.0.
  UiPreferences stored = decode_ui_preferences(
      SettingsMap{{"sources_pane_width", "+30"}, {"text_scale", "1,25"}, {"hotkeys_enabled", "0"}});
  EXPECT_EQ(stored.sources_pane_width, 30);
  EXPECT_EQ(stored.text_scale, 1.0);
  EXPECT_FALSE(stored.hotkeys_enabled);
}

}  // namespace
}  // namespace kavri::store
