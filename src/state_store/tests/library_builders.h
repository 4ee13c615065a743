// Test support: small valid records and snapshots for the store's commands.
#pragma once

#include <string>

#include "state_store/records_snapshot.h"

namespace kavri::store::testing {

// The position passed here survives only through a change set: a whole save renumbers folders by
// their place in the list.
inline Folder make_folder(const std::string& id, const std::string& name, std::int64_t position) {
  Folder folder;
  folder.id = id;
  folder.name = name;
  folder.position = position;
  folder.created_at = "2024-01-01T00:00:00Z";
  return folder;
}

// An empty folder_id means the feed belongs to no folder, and it is stored as NULL.
inline Feed make_feed(const std::string& id, const std::string& folder_id = "") {
  Feed feed;
  feed.id = id;
  feed.name = "Feed " + id;
  feed.url = "https://example.org/" + id + ".xml";
  feed.site_url = "https://example.org/";
  feed.folder_id = folder_id;
  feed.icon = "news";
  feed.color = "#075bd8";
  feed.status = "ok";
  feed.last_updated = "2024-02-01T00:00:00Z";
  feed.history_page = 1;
  feed.subscribed = true;
  return feed;
}

// The id joins feed and item, so make_article("f1", "1", ...) gives "f1:1", the id tests use in
// their SQL. The read flag, the two optional dates and the reader copy stay at the record's
// defaults.
inline Article make_article(const std::string& feed_id, const std::string& item,
                            const std::string& published_at, const std::string& content = "") {
  Article article;
  article.id = feed_id + ":" + item;
  article.feed_id = feed_id;
  article.title = "Title " + item;
  article.url = "https://example.org/" + item;
  article.published_at = published_at;
  article.excerpt = "Excerpt " + item;
  article.content = content;
  return article;
}

// The locale and refresh interval must pass the store's checks, or tests fail before reaching what
// they examine. The pane sizes match what a new database loads.
inline UiPreferences valid_ui() {
  UiPreferences ui;
  ui.locale = "ru";
  ui.feed_density = "comfortable";
  ui.text_scale = 1.0;
  ui.refresh_interval_minutes = 30;
  ui.font_choice = "system";
  ui.sources_pane_width = 235;
  ui.articles_pane_width = 430;
  ui.cache_limit_mb = 1024;
  ui.sidebar_feed_height = 128;
  ui.sidebar_library_height = 92;
  ui.sidebar_folders_height = 150;
  return ui;
}

// The lists stay empty and no theme is set, so saving this over a filled library deletes its
// folders, feeds and articles.
inline PersistedState valid_state() {
  PersistedState state;
  state.ui = valid_ui();
  return state;
}

// A change set that passes the three checks and changes nothing but the settings.
inline PersistedChanges valid_changes() {
  PersistedChanges changes;
  changes.ui = valid_ui();
  return changes;
}

}  // namespace kavri::store::testing
