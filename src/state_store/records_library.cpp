/*
 * Binds the members of the library's records to their JSON keys and value kinds, and writes the
 * answer for one article body. The record framework finds each table through RecordTraits and uses
 * it for reading as well as writing. A member without an entry in its table is neither read nor
 * written, though the defaulted operator== still compares it.
 */
#include "state_store/records_library.h"

namespace kavri::json {

using store::Article;
using store::ArticleBodyChange;
using store::Feed;
using store::Folder;

// The order of entries is part of the format, because the array form goes by position:
// ["f1","News",2,"t"] gives id, name, position and createdAt. A new entry in the middle would
// shift the meaning of the later elements.
const RecordDescriptor<Folder>& RecordTraits<Folder>::descriptor() {
  // A function-local static is built once, on the first call, even with several threads, and the
  // returned reference stays valid afterwards.
  static const RecordDescriptor<Folder> record(
      "Folder", {
                    field<&Folder::id, kind::Text>("id"),
                    field<&Folder::name, kind::Text>("name"),
                    field<&Folder::position, kind::I64>("position"),
                    field<&Folder::created_at, kind::Text>("createdAt"),
                });
  return record;
}

// The quoted key is the outside name and the member pointer the inside one. Renaming a member
// leaves the JSON as it is, while changing a key breaks the exchange with the page.
const RecordDescriptor<Feed>& RecordTraits<Feed>::descriptor() {
  static const RecordDescriptor<Feed> record(
      "Feed", {
                  field<&Feed::id, kind::Text>("id"),
                  field<&Feed::name, kind::Text>("name"),
                  field<&Feed::url, kind::Text>("url"),
                  field<&Feed::site_url, kind::Text>("siteUrl"),
                  field<&Feed::folder_id, kind::Text>("folderId"),
                  field<&Feed::icon, kind::Text>("icon"),
                  field<&Feed::color, kind::Text>("color"),
                  field<&Feed::favicon_url, kind::Text>("faviconUrl"),
                  field<&Feed::use_favicon, kind::Flag>("useFavicon"),
                  field<&Feed::status, kind::Text>("status"),
                  field<&Feed::last_updated, kind::Text>("lastUpdated"),
                  field<&Feed::history_page, kind::I64>("historyPage"),
                  field<&Feed::history_exhausted, kind::Flag>("historyExhausted"),
                  field<&Feed::subscribed, kind::Flag>("subscribed"),
                  field<&Feed::etag, kind::Text>("etag"),
                  field<&Feed::last_modified, kind::Text>("lastModified"),
              });
  return record;
}

// The two marks are optional texts, not flags: the time itself says that the article is saved, and
// null says that it is not. Only read is a plain flag.
const RecordDescriptor<Article>& RecordTraits<Article>::descriptor() {
  static const RecordDescriptor<Article> record(
      "Article",
      {
          field<&Article::id, kind::Text>("id"),
          field<&Article::feed_id, kind::Text>("feedId"),
          field<&Article::title, kind::Text>("title"),
          field<&Article::url, kind::Text>("url"),
          field<&Article::published_at, kind::Text>("publishedAt"),
          field<&Article::excerpt, kind::Text>("excerpt"),
          field<&Article::content, kind::Text>("content"),
          field<&Article::image_url, kind::Text>("imageUrl"),
          field<&Article::reader_html, kind::Text>("readerHtml"),
          field<&Article::reader_title, kind::Text>("readerTitle"),
          field<&Article::reader_byline, kind::Text>("readerByline"),
          field<&Article::reader_site_name, kind::Text>("readerSiteName"),
          field<&Article::reader_fetched_at, kind::Text>("readerFetchedAt"),
          field<&Article::read, kind::Flag>("read"),
          field<&Article::favorite_at, kind::OptionalText>("favoriteAt", Presence::kOptional),
          field<&Article::read_later_at, kind::OptionalText>("readLaterAt", Presence::kOptional),
      });
  return record;
}

// The key articleId holds what Article calls id; the other six keys are spelled as in Article, so
// a body's texts have the same names in both records.
const RecordDescriptor<ArticleBodyChange>& RecordTraits<ArticleBodyChange>::descriptor() {
  static const RecordDescriptor<ArticleBodyChange> record(
      "ArticleBodyChange",
      {
          field<&ArticleBodyChange::article_id, kind::Text>("articleId"),
          field<&ArticleBodyChange::content, kind::Text>("content"),
          field<&ArticleBodyChange::reader_html, kind::Text>("readerHtml"),
          field<&ArticleBodyChange::reader_title, kind::Text>("readerTitle"),
          field<&ArticleBodyChange::reader_byline, kind::Text>("readerByline"),
          field<&ArticleBodyChange::reader_site_name, kind::Text>("readerSiteName"),
          field<&ArticleBodyChange::reader_fetched_at, kind::Text>("readerFetchedAt"),
      });
  return record;
}

}  // namespace kavri::json

namespace kavri::store {

// Appends to OUT without clearing it, so the caller can build a longer text around the record.
void article_body_change_to_json(const ArticleBodyChange& body, std::string& out) {
  json::append_record(out, body);
}
// Keeps a missing body apart from an empty one: no value gives null, while a body with empty texts
// gives an object whose fields are "".
void article_body_change_to_json(const std::optional<ArticleBodyChange>& body, std::string& out) {
  if (body) {
    json::append_record(out, *body);
  } else {
    out += "null";
  }
}

}  // namespace kavri::store
