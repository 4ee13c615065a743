/*
 * Describes the whole snapshot and the change set to the record framework, and writes the snapshot
 * as JSON. Both are built from the record tables of folders, feeds, articles and settings, so a
 * change to one of those tables changes both formats. FetchedArticle stands for an article by two
 * numbers and its marks, sparing the page from sending the texts back.
 */
#include "state_store/records_snapshot.h"

namespace kavri::json {

using store::PersistedChanges;
using store::PersistedState;

// An empty library still has its three lists, written as []. Only theme is optional here; backup
// and ui are whole records.
const RecordDescriptor<PersistedState>& RecordTraits<PersistedState>::descriptor() {
  using S = PersistedState;
  static const RecordDescriptor<S> record(
      "PersistedState",
      {
          field<&S::folders, kind::List<kind::Record<store::Folder>>>("folders"),
          field<&S::feeds, kind::List<kind::Record<store::Feed>>>("feeds"),
          field<&S::articles, kind::List<kind::Record<store::Article>>>("articles"),
          field<&S::theme, kind::OptionalText>("theme", Presence::kOptional),
          field<&S::backup, kind::Record<store::BackupSettings>>("backup"),
          field<&S::ui, kind::Record<store::UiPreferences>>("ui"),
      });
  return record;
}

// The numbers answer and item are unsigned, so a negative one has no place in the record. An
// absent rowCarried reads as false, meaning that the row too is made from the item's texts.
const RecordDescriptor<store::FetchedArticle>& RecordTraits<store::FetchedArticle>::descriptor() {
  using A = store::FetchedArticle;
  static const RecordDescriptor<A> record(
      "FetchedArticle",
      {
          field<&A::article_id, kind::Text>("articleId"),
          field<&A::feed_id, kind::Text>("feedId"),
          field<&A::answer, kind::U64>("answer"),
          field<&A::item, kind::U64>("item"),
          field<&A::read, kind::Flag>("read"),
          field<&A::favorite_at, kind::OptionalText>("favoriteAt", Presence::kOptional),
          field<&A::read_later_at, kind::OptionalText>("readLaterAt", Presence::kOptional),
          field<&A::row_carried, kind::Flag>("rowCarried", Presence::kDefaulted),
      });
  return record;
}

// Settings are not sent as differences: backup and ui come whole with each change set, and a
// missing theme means deletion, not "unchanged". Among the lists only fetchedArticles may be
// absent; the others are sent even when empty. The order of keys is not the order of work, since
// the write does the deletions before the upserts.
const RecordDescriptor<PersistedChanges>& RecordTraits<PersistedChanges>::descriptor() {
  using C = PersistedChanges;
  using Ids = kind::List<kind::Text>;
  static const RecordDescriptor<C> record(
      "PersistedChanges",
      {
          field<&C::upsert_folders, kind::List<kind::Record<store::Folder>>>("upsertFolders"),
          field<&C::delete_folder_ids, Ids>("deleteFolderIds"),
          field<&C::upsert_feeds, kind::List<kind::Record<store::Feed>>>("upsertFeeds"),
          field<&C::delete_feed_ids, Ids>("deleteFeedIds"),
          field<&C::upsert_articles, kind::List<kind::Record<store::Article>>>("upsertArticles"),
          field<&C::upsert_article_bodies, kind::List<kind::Record<store::ArticleBodyChange>>>(
              "upsertArticleBodies"),
          field<&C::delete_article_ids, Ids>("deleteArticleIds"),
          field<&C::theme, kind::OptionalText>("theme", Presence::kOptional),
          field<&C::backup, kind::Record<store::BackupSettings>>("backup"),
          field<&C::ui, kind::Record<store::UiPreferences>>("ui"),
          field<&C::fetched_articles, kind::List<kind::Record<store::FetchedArticle>>>(
              "fetchedArticles", Presence::kDefaulted),
      });
  return record;
}

}  // namespace kavri::json

namespace kavri::store {

std::string persisted_state_to_json(const PersistedState& state) {
  std::string out;
  // Articles dominate the text; reserving close to its size spares the copies of regrowth.
  std::size_t estimate = 256;
  for (const Article& article : state.articles) {
    // Fields left out of the sum, such as published_at and reader_title, have only the flat 320 to
    // fit in. One article with 1000 bytes of summed texts and two feeds give 256 + 1320 + 800 =
    // 2376.
    estimate += 320 + article.id.size() + article.feed_id.size() + article.title.size() +
                article.url.size() + article.excerpt.size() + article.content.size() +
                article.image_url.size() + article.reader_html.size();
  }
  // The estimate only sets capacity: escaped characters or long feed texts can exceed it, and the
  // string then grows with the same result.
  out.reserve(estimate + state.feeds.size() * 400);
  json::append_record(out, state);
  return out;
}

}  // namespace kavri::store
