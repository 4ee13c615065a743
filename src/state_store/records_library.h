// The library's records as they cross the command interface: Folder and Feed (folders and
// subscriptions), Article and ArticleBodyChange (items and their bodies). Each is described once
// below for the record framework of src/json, which reads it (json::kind::Record, in object or
// array form) from command arguments and writes it compactly into answers. Reading checks only
// value kinds: ids, times and addresses are taken as they come (validate_state_snapshot checks a
// whole snapshot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace kavri::store {

struct Folder {
  std::string id;
  std::string name;
  std::int64_t position = 0;
  std::string created_at;  // createdAt

  friend bool operator==(const Folder&, const Folder&) = default;
};

struct Feed {
  std::string id;
  std::string name;
  std::string url;
  std::string site_url;   // siteUrl
  std::string folder_id;  // folderId; empty: no folder
  std::string icon;
  std::string color;
  std::string favicon_url;  // faviconUrl
  bool use_favicon = false;
  std::string status;
  std::string last_updated;  // lastUpdated
  std::int64_t history_page = 0;
  bool history_exhausted = false;
  bool subscribed = false;
  std::string etag;           // empty: none
  std::string last_modified;  // lastModified; empty: none

  friend bool operator==(const Feed&, const Feed&) = default;
};

struct Article {
  std::string id;  // the feed's id, ":" and the item's id
  std::string feed_id;
  std::string title;
  std::string url;
  std::string published_at;
  std::string excerpt;
  std::string content;
  std::string image_url;
  // The reader copy; all five empty when there is none.
  std::string reader_html;
  std::string reader_title;
  std::string reader_byline;
  std::string reader_site_name;
  std::string reader_fetched_at;
  bool read = false;
  std::optional<std::string> favorite_at;
  std::optional<std::string> read_later_at;

  friend bool operator==(const Article&, const Article&) = default;
};

// The body of one article: what the store keeps apart from the article's other fields.
struct ArticleBodyChange {
  std::string article_id;
  std::string content;
  std::string reader_html;
  std::string reader_title;
  std::string reader_byline;
  std::string reader_site_name;
  std::string reader_fetched_at;

  friend bool operator==(const ArticleBodyChange&, const ArticleBodyChange&) = default;
};

// The answer of load_article_body: the record's compact object form, or null when there is no
// body.
void article_body_change_to_json(const ArticleBodyChange& body, std::string& out);
void article_body_change_to_json(const std::optional<ArticleBodyChange>& body, std::string& out);

}  // namespace kavri::store

namespace kavri::json {

template <>
struct RecordTraits<store::Folder> {
  static const RecordDescriptor<store::Folder>& descriptor();
};
template <>
struct RecordTraits<store::Feed> {
  static const RecordDescriptor<store::Feed>& descriptor();
};
template <>
struct RecordTraits<store::Article> {
  static const RecordDescriptor<store::Article>& descriptor();
};
template <>
struct RecordTraits<store::ArticleBodyChange> {
  static const RecordDescriptor<store::ArticleBodyChange>& descriptor();
};

}  // namespace kavri::json
