// The user settings that the host stores for the page: BackupSettings (automatic backups) and
// UiPreferences (27 fields, eleven of them defaulted when their key is absent). Described below
// for the record framework of src/json, which reads them (json::kind::Record, in object or array
// form) from command arguments and writes them compactly, the maps sorted by key. Reading accepts
// any value of the right kind; only validate_state_snapshot looks further. The page's
// sourceWebsiteZoomLevels is skipped when read and never written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "json/json.h"

namespace kavri::store {

struct BackupSettings {
  bool automatic = false;
  std::string directory;                      // empty: none chosen
  std::optional<std::string> last_backup_at;  // lastBackupAt

  friend bool operator==(const BackupSettings&, const BackupSettings&) = default;
};

// Per-source maps: keys are feed ids as the page uses them, taken as they come.
using FlagMap = std::map<std::string, bool>;
using TextMap = std::map<std::string, std::string>;

// The member initializers are the defaults of the defaulted fields (an absent key, or a missing
// element at the end of the array form).
struct UiPreferences {
  std::string locale;
  bool starter_catalog_seen = false;
  std::string feed_density;
  bool group_similar = false;
  bool refresh_feeds_on_startup = true;        // defaulted
  bool periodic_refresh_enabled = true;        // defaulted
  std::int64_t refresh_interval_minutes = 30;  // defaulted
  std::int64_t sources_pane_width = 0;
  std::int64_t articles_pane_width = 0;
  double text_scale = 0.0;
  std::string light_scheme;
  std::string dark_scheme;
  bool ad_block_enabled = true;            // defaulted
  bool darken_websites = true;             // defaulted
  FlagMap source_website_dark_modes;       // defaulted
  FlagMap source_website_audio_modes;      // defaulted
  FlagMap source_website_mobile_modes;     // defaulted
  FlagMap source_website_ad_block_modes;   // defaulted
  bool remember_source_view_modes = true;  // defaulted
  TextMap source_view_modes;               // defaulted
  std::int64_t cache_limit_mb = 0;
  bool hotkeys_enabled = false;
  std::string font_choice;
  std::string system_font_family;
  std::int64_t sidebar_feed_height = 0;
  std::int64_t sidebar_library_height = 0;
  std::int64_t sidebar_folders_height = 0;

  friend bool operator==(const UiPreferences&, const UiPreferences&) = default;
};

}  // namespace kavri::store

namespace kavri::json {

template <>
struct RecordTraits<store::BackupSettings> {
  static const RecordDescriptor<store::BackupSettings>& descriptor();
};
template <>
struct RecordTraits<store::UiPreferences> {
  static const RecordDescriptor<store::UiPreferences>& descriptor();
};

}  // namespace kavri::json
