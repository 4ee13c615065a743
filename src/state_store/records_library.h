// The library's records as they cross the command interface: Folder and Feed (folders and
// subscriptions), Article and ArticleBodyChange (items and their bodies). They are read from
// parsed command arguments, in object or array form, and written compactly into answers, all
// through the record framework of src/json. The readers check only value kinds: ids, times and
// addresses are taken as they come (validate_state_snapshot checks a whole snapshot).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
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

// Object form (members of a parsed object) and array form (elements of a parsed array).
Result<Folder> folder_from_json(const json::Value::Object& members);
Result<Folder> folder_from_json_array(const json::Value::Array& elements);
Result<Feed> feed_from_json(const json::Value::Object& members);
Result<Feed> feed_from_json_array(const json::Value::Array& elements);
Result<Article> article_from_json(const json::Value::Object& members);
Result<Article> article_from_json_array(const json::Value::Array& elements);
Result<ArticleBodyChange> article_body_change_from_json(const json::Value::Object& members);
Result<ArticleBodyChange> article_body_change_from_json_array(const json::Value::Array& elements);

// Lists: an element that is an object or an array is read in that form; any other element
// fails with "invalid type: {found}, expected struct Folder" (and so on). The first failing
// element's error is the list's error.
Result<std::vector<Folder>> folder_list_from_json(const json::Value::Array& elements);
Result<std::vector<Feed>> feed_list_from_json(const json::Value::Array& elements);
Result<std::vector<Article>> article_list_from_json(const json::Value::Array& elements);
Result<std::vector<ArticleBodyChange>> article_body_change_list_from_json(
    const json::Value::Array& elements);

// The index of the Feed field that an object-form member key names, or -1 (exact and
// case-sensitive); every other key is skipped by the reader.
int feed_field_from_key(std::string_view key);

// Append the compact object form: every field in declaration order.
void folder_to_json(const Folder& folder, std::string& out);
void feed_to_json(const Feed& feed, std::string& out);
void article_to_json(const Article& article, std::string& out);
// The answer of load_article_body: the record, or null when there is no body.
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
