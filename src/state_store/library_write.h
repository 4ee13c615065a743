// Writing the library: the whole snapshot in one transaction (rows missing from it deleted,
// every record upserted) and the change set (the listed deletions first, then the upserts).
// Both end with the theme and the 31 settings of the catalogue. Every value is bound; the SQL
// texts are constants.
#pragma once

#include <string>

#include "base/result.h"
#include "sqlite/connection.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

// The JSON texts of the five per-source maps of UiPreferences, made before the transaction.
struct MapTexts {
  std::string dark_modes;
  std::string audio_modes;
  std::string mobile_modes;
  std::string ad_block_modes;
  std::string view_modes;
};

MapTexts map_texts(const UiPreferences& ui);

// The settings write: the 31 keys of the catalogue in their order.
Status write_settings(sqlite::Connection& connection, const BackupSettings& backup,
                      const UiPreferences& ui, const MapTexts& maps);

// The statements of the full write, on an open transaction (neither begun nor ended here).
Status write_full_state(sqlite::Connection& connection, const PersistedState& state,
                        const MapTexts& maps);

// The statements of a change set, on an open transaction.
Status apply_state_changes(sqlite::Connection& connection, const PersistedChanges& changes,
                           const MapTexts& maps);

}  // namespace kavri::store
