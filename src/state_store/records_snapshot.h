// The whole library and the change set as the page sends them: PersistedState (the argument
// `state` of save_persisted_state, and what load_persisted_state answers) and PersistedChanges
// (the argument `changes` of apply_persisted_changes, read only). The record framework of
// src/json reads them from the command's arguments (json::kind::Record, in object or array form);
// the state is written as one compact JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "state_store/records_library.h"
#include "state_store/records_settings.h"

namespace kavri::store {

struct PersistedState {
  std::vector<Folder> folders;
  std::vector<Feed> feeds;
  std::vector<Article> articles;
  std::optional<std::string> theme;  // none: no stored theme
  BackupSettings backup;
  UiPreferences ui;

  friend bool operator==(const PersistedState&, const PersistedState&) = default;
};

// An article named by the fetch_feed answer it came in and the item's place there
// (fetched_texts.h): its row and body are that item's texts with the page's marks, its reader
// copy empty; or, with ROW_CARRIED, only its body is, and its row is among the rows carried (the
// page cleaned the item's row texts into others).
struct FetchedArticle {
  std::string article_id;  // articleId
  std::string feed_id;
  std::uint64_t answer = 0;
  std::uint64_t item = 0;
  bool read = false;
  std::optional<std::string> favorite_at;
  std::optional<std::string> read_later_at;
  bool row_carried = false;  // rowCarried

  friend bool operator==(const FetchedArticle&, const FetchedArticle&) = default;
};

struct PersistedChanges {
  std::vector<Folder> upsert_folders;
  std::vector<std::string> delete_folder_ids;
  std::vector<Feed> upsert_feeds;
  std::vector<std::string> delete_feed_ids;
  std::vector<Article> upsert_articles;  // their content and reader fields are not taken
  std::vector<ArticleBodyChange> upsert_article_bodies;
  std::vector<std::string> delete_article_ids;
  std::optional<std::string> theme;  // none deletes the stored theme
  BackupSettings backup;
  UiPreferences ui;
  // Articles the host has the texts of (absent: none); fetched_texts.h makes them rows and bodies.
  std::vector<FetchedArticle> fetched_articles;

  friend bool operator==(const PersistedChanges&, const PersistedChanges&) = default;
};

// The commands these records are the arguments of, as their error texts name them ("invalid
// args `state` for command `save_persisted_state`: {reason}").
inline constexpr std::string_view kSaveStateCommand = "save_persisted_state";
inline constexpr std::string_view kApplyChangesCommand = "apply_persisted_changes";

// The compact JSON text of STATE: folders, feeds, articles, theme (null when none), backup, ui;
// every record with all of its fields in declaration order; no white space, no final newline.
std::string persisted_state_to_json(const PersistedState& state);

}  // namespace kavri::store

namespace kavri::json {

template <>
struct RecordTraits<store::PersistedState> {
  static const RecordDescriptor<store::PersistedState>& descriptor();
};
template <>
struct RecordTraits<store::FetchedArticle> {
  static const RecordDescriptor<store::FetchedArticle>& descriptor();
};
template <>
struct RecordTraits<store::PersistedChanges> {
  static const RecordDescriptor<store::PersistedChanges>& descriptor();
};

}  // namespace kavri::json
