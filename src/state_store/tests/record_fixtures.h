// Valid parsed values of each library record, for tests that change one member at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/json.h"

namespace kavri::store::testing {

// Uses EXPECT because ASSERT cannot return from a function that has a result. A malformed text
// therefore fails the test but still yields a default value, and the caller runs on.
inline json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? std::move(value).value() : json::Value();
}

inline json::Value folder_value() {
  return parsed(R"({"id":"f1","name":"News","position":0,"createdAt":"2024-01-01T00:00:00Z"})");
}

// Holds all 16 keys that the record requires, so removing any one of them makes the read fail with
// a missing field.
inline json::Value feed_value() {
  return parsed(
      R"({"id":"feed1","name":"Feed","url":"https://example.com/rss","siteUrl":"https://example.com",)"
      R"("folderId":"","icon":"rss","color":"#fff","faviconUrl":"","useFavicon":false,"status":"ok",)"
      R"("lastUpdated":"2024-01-01T00:00:00Z","historyPage":1,"historyExhausted":false,)"
      R"("subscribed":true,"etag":"","lastModified":""})");
}

// Leaves out favoriteAt and readLaterAt, the two keys that may be absent; the other 14 are
// required. A test that needs either time adds it to this value.
inline json::Value article_value() {
  return parsed(
      R"({"id":"feed1:a1","feedId":"feed1","title":"Title","url":"https://example.com/a1",)"
      R"("publishedAt":"2024-01-01T00:00:00Z","excerpt":"","content":"<p>x</p>","imageUrl":"",)"
      R"("readerHtml":"","readerTitle":"","readerByline":"","readerSiteName":"",)"
      R"("readerFetchedAt":"","read":false})");
}

// The articleId equals the id in the article value, so the two can stand for one article and its
// body.
inline json::Value body_value() {
  return parsed(
      R"({"articleId":"feed1:a1","content":"c","readerHtml":"","readerTitle":"","readerByline":"",)"
      R"("readerSiteName":"","readerFetchedAt":""})");
}

inline json::Value backup_value() { return parsed(R"({"automatic":false,"directory":""})"); }

// The 16 required keys of UiPreferences.
inline json::Value ui_value() {
  // The text scale is written as the integer 1, while the array form below has 1.0, so both
  // spellings of a number get read.
  return parsed(
      R"({"locale":"ru","starterCatalogSeen":false,"feedDensity":"comfortable","groupSimilar":true,)"
      R"("sourcesPaneWidth":235,"articlesPaneWidth":430,"textScale":1,"lightScheme":"light-classic",)"
      R"("darkScheme":"dark-terminal","cacheLimitMb":1024,"hotkeysEnabled":true,)"
      R"("fontChoice":"pt-mono","systemFontFamily":"Consolas","sidebarFeedHeight":128,)"
      R"("sidebarLibraryHeight":92,"sidebarFoldersHeight":150})");
}

// All 27 UiPreferences values in declaration order, as array elements.
inline json::Value ui_elements() {
  // The array form has no keys, so position alone decides the field: a value moved or left out
  // here shifts all that follow. It also covers the 11 fields that the object form above omits.
  return parsed(
      R"(["ru",false,"comfortable",true,true,true,30,235,430,1.0,"light-classic","dark-terminal",)"
      R"(true,true,{},{},{},{},true,{},1024,true,"pt-mono","Consolas",128,92,150])");
}

// The smallest full snapshot: its three lists are present but empty, and a test replaces the one
// it needs.
inline json::Value state_value() {
  json::Value state = json::Value::empty_object();
  state.set("folders", json::Value::empty_array());
  state.set("feeds", json::Value::empty_array());
  state.set("articles", json::Value::empty_array());
  state.set("backup", backup_value());
  state.set("ui", ui_value());
  return state;
}

inline json::Value changes_value() {
  json::Value changes = json::Value::empty_object();
  // All seven lists are present even though empty, so a test can take one away and see its absence
  // alone.
  for (const char* list : {"upsertFolders", "deleteFolderIds", "upsertFeeds", "deleteFeedIds",
                           "upsertArticles", "upsertArticleBodies", "deleteArticleIds"}) {
    changes.set(list, json::Value::empty_array());
  }
  changes.set("backup", backup_value());
  changes.set("ui", ui_value());
  return changes;
}

// Takes the value by copy and returns it, so calls nest and a caller's own value stays as it was.
// A key already there is replaced, as with "position" set to -1, and a new one is added, as with
// "comment".
inline json::Value with(json::Value value, std::string_view key, json::Value member) {
  value.set(key, std::move(member));
  return value;
}

// Nests in the same way; removing a key differs from setting it to null, which gives a type error
// for a required text.
inline json::Value without(json::Value value, std::string_view key) {
  value.erase(key);
  return value;
}

// The reader's message, or "(read)".
template <typename T>
std::string message_of(const Result<T>& result) {
  // One string for both outcomes lets a single table hold accepted and refused values side by
  // side.
  return result.ok() ? "(read)" : result.error().message;
}

}  // namespace kavri::store::testing
