/*
 * Binds the backup settings and the interface preferences to their JSON keys, value kinds and
 * rules for an absent key. The framework uses the same tables to read and to write, so a new
 * setting needs both a member in the struct and an entry here.
 */
#include "state_store/records_settings.h"

namespace kavri::json {

using store::BackupSettings;
using store::UiPreferences;

// In the array form the three values stand in this order, as in [true,"D",null]; the null is a
// backup time that is not set.
const RecordDescriptor<BackupSettings>& RecordTraits<BackupSettings>::descriptor() {
  static const RecordDescriptor<BackupSettings> record(
      "BackupSettings", {
                            field<&BackupSettings::automatic, kind::Flag>("automatic"),
                            field<&BackupSettings::directory, kind::Text>("directory"),
                            field<&BackupSettings::last_backup_at, kind::OptionalText>(
                                "lastBackupAt", Presence::kOptional),
                        });
  return record;
}

// Entries follow the order of the struct's members, which is also the order of the array form. The
// last seven have no default, so an array cut short at the end lacks a required value even though
// eleven fields are defaulted.
const RecordDescriptor<UiPreferences>& RecordTraits<UiPreferences>::descriptor() {
  using U = UiPreferences;
  // Marks the fields whose member initializer stands in for an absent key: without
  // refreshIntervalMinutes the value is 30, without darkenWebsites it is true. For an unmarked
  // field such as cacheLimitMb the initializer 0 is no such default. Changing an initializer of a
  // marked field therefore changes how input without that key is read.
  constexpr Presence kDefaulted = Presence::kDefaulted;
  // The kinds must suit the member types: textScale is the one floating-point value, four of the
  // maps hold flags, as in {"f1":true}, and sourceViewModes holds texts.
  static const RecordDescriptor<U> record(
      "UiPreferences",
      {
          field<&U::locale, kind::Text>("locale"),
          field<&U::starter_catalog_seen, kind::Flag>("starterCatalogSeen"),
          field<&U::feed_density, kind::Text>("feedDensity"),
          field<&U::group_similar, kind::Flag>("groupSimilar"),
          field<&U::refresh_feeds_on_startup, kind::Flag>("refreshFeedsOnStartup", kDefaulted),
          field<&U::periodic_refresh_enabled, kind::Flag>("periodicRefreshEnabled", kDefaulted),
          field<&U::refresh_interval_minutes, kind::I64>("refreshIntervalMinutes", kDefaulted),
          field<&U::sources_pane_width, kind::I64>("sourcesPaneWidth"),
          field<&U::articles_pane_width, kind::I64>("articlesPaneWidth"),
          field<&U::text_scale, kind::F64>("textScale"),
          field<&U::light_scheme, kind::Text>("lightScheme"),
          field<&U::dark_scheme, kind::Text>("darkScheme"),
          field<&U::ad_block_enabled, kind::Flag>("adBlockEnabled", kDefaulted),
          field<&U::darken_websites, kind::Flag>("darkenWebsites", kDefaulted),
          field<&U::source_website_dark_modes, kind::FlagMap>("sourceWebsiteDarkModes", kDefaulted),
          field<&U::source_website_audio_modes, kind::FlagMap>("sourceWebsiteAudioModes",
                                                               kDefaulted),
          field<&U::source_website_mobile_modes, kind::FlagMap>("sourceWebsiteMobileModes",
                                                                kDefaulted),
          field<&U::source_website_ad_block_modes, kind::FlagMap>("sourceWebsiteAdBlockModes",
                                                                  kDefaulted),
          field<&U::remember_source_view_modes, kind::Flag>("rememberSourceViewModes", kDefaulted),
          field<&U::source_view_modes, kind::TextMap>("sourceViewModes", kDefaulted),
          field<&U::cache_limit_mb, kind::I64>("cacheLimitMb"),
          field<&U::hotkeys_enabled, kind::Flag>("hotkeysEnabled"),
          field<&U::font_choice, kind::Text>("fontChoice"),
          field<&U::system_font_family, kind::Text>("systemFontFamily"),
          field<&U::sidebar_feed_height, kind::I64>("sidebarFeedHeight"),
          field<&U::sidebar_library_height, kind::I64>("sidebarLibraryHeight"),
          field<&U::sidebar_folders_height, kind::I64>("sidebarFoldersHeight"),
      });
  return record;
}

}  // namespace kavri::json
