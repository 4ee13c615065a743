// How the rows of the library tables become records: columns are read by name with their
// storage class checked (a TEXT in an INTEGER column fails the load with the driver's text),
// and the settings rows become the theme, BackupSettings and UiPreferences with the store's own
// defaults for what is missing or unreadable. Nothing else is validated or repaired on load:
// only a NULL folder (no folder) and the status "refreshing" (read as "ok") change a value.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "sqlite/statement.h"
#include "state_store/records_library.h"
#include "state_store/records_settings.h"
#include "state_store/setting_values.h"

namespace kavri::store {

// Looked up by the row's own id text, so no key is made for an article that has no body here.
struct BodyIdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using BodyMap = std::unordered_map<std::string, ArticleBodyChange, BodyIdHash, std::equal_to<>>;

// Column positions of one statement's rows, looked up by name once per statement.
class FolderRowReader {
 public:
  static Result<FolderRowReader> bind(const sqlite::Statement& statement);
  Status read(const sqlite::Statement& row, Folder& out) const;

 private:
  int id_, name_, position_, created_at_;
};

class FeedRowReader {
 public:
  static Result<FeedRowReader> bind(const sqlite::Statement& statement);
  Status read(const sqlite::Statement& row, Feed& out) const;

 private:
  int columns_[16];
};

class BodyRowReader {
 public:
  static Result<BodyRowReader> bind(const sqlite::Statement& statement);
  Status read(const sqlite::Statement& row, ArticleBodyChange& out) const;

 private:
  int columns_[7];
};

// One article row as texts of the row itself, valid until the next step: TEXTS in the order of
// the Article record's text fields (id to readerFetchedAt), then the flag and the two optional
// texts.
struct ArticleRowTexts {
  static constexpr int kTexts = 13;
  std::string_view texts[kTexts];
  bool read = false;
  std::optional<std::string_view> favorite_at;
  std::optional<std::string_view> read_later_at;
};

// An article row. Bound with bind(), its body's texts come from a map of bodies (or are empty);
// bound with bind_with_bodies(), they are the row's own body columns.
class ArticleRowReader {
 public:
  static Result<ArticleRowReader> bind(const sqlite::Statement& statement);
  static Result<ArticleRowReader> bind_with_bodies(const sqlite::Statement& statement);
  // The row's texts, read where they are: the body's come from the row, or from BODIES (which
  // keeps it) when bound with bind().
  Status read_texts(const sqlite::Statement& row, const BodyMap& bodies,
                    ArticleRowTexts& out) const;
  // The article with its body (bound with bind_with_bodies()), but its reader copy, which it
  // leaves empty and reader_copy() gives as the row's text.
  Status read_but_copy(const sqlite::Statement& row, Article& out) const;
  // The row's reader copy (empty when the article has no body), valid until the next step.
  Result<std::string_view> reader_copy(const sqlite::Statement& row) const;

 private:
  int columns_[16];
};

// The settings readers of the two maps: one JSON object whose members are all flags (or all
// texts); anything else gives an empty map.
FlagMap get_flag_map(const SettingsMap& settings, std::string_view key);
TextMap get_text_map(const SettingsMap& settings, std::string_view key);

// "dark" or "light" exactly, else none.
std::optional<std::string> decode_theme(const SettingsMap& settings);
BackupSettings decode_backup_settings(const SettingsMap& settings);
UiPreferences decode_ui_preferences(const SettingsMap& settings);

}  // namespace kavri::store
