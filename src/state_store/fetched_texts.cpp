#include "state_store/fetched_texts.h"

#include <algorithm>
#include <utility>

namespace kavri::store {

std::uint64_t FetchedTexts::keep(std::vector<KeptItem> items) {
  std::size_t bytes = 0;
  for (const KeptItem& item : items) {
    bytes += item.title.size() + item.url.size() + item.published_at.size() + item.excerpt.size() +
             item.content.size() + item.image_url.size();
  }
  std::lock_guard hold(mutex_);
  const std::uint64_t answer = ++last_;
  kept_.push_back(Kept{answer, std::move(items), bytes});
  bytes_ += bytes;
  while (kept_.size() > kMaxAnswers || (bytes_ > kMaxBytes && kept_.size() > 1)) {
    bytes_ -= kept_.front().bytes;
    kept_.pop_front();
  }
  return answer;
}

std::deque<FetchedTexts::Kept>::const_iterator FetchedTexts::find(std::uint64_t answer) const {
  // Answers are kept in the order of their numbers.
  auto at =
      std::lower_bound(kept_.begin(), kept_.end(), answer,
                       [](const Kept& kept, std::uint64_t wanted) { return kept.answer < wanted; });
  return at != kept_.end() && at->answer == answer ? at : kept_.end();
}

Status FetchedTexts::resolve(PersistedChanges& changes) const {
  if (changes.fetched_articles.empty()) return {};
  std::vector<Article> rows;
  std::vector<ArticleBodyChange> bodies;
  rows.reserve(changes.fetched_articles.size());
  bodies.reserve(changes.fetched_articles.size());
  {
    std::lock_guard hold(mutex_);
    for (const FetchedArticle& named : changes.fetched_articles) {
      auto kept = find(named.answer);
      if (kept == kept_.end() || named.item >= kept->items.size()) {
        return make_error(std::string(kFetchedTextGone) + ": " + std::to_string(named.answer) +
                          "/" + std::to_string(named.item) + " of " + named.article_id);
      }
      const KeptItem& item = kept->items[named.item];
      Article row;
      row.id = named.article_id;
      row.feed_id = named.feed_id;
      row.title = item.title;
      row.url = item.url;
      row.published_at = item.published_at;
      row.excerpt = item.excerpt;
      row.image_url = item.image_url;
      row.read = named.read;
      row.favorite_at = named.favorite_at;
      row.read_later_at = named.read_later_at;
      rows.push_back(std::move(row));
      ArticleBodyChange body;
      body.article_id = named.article_id;
      body.content = item.content;
      bodies.push_back(std::move(body));
    }
  }
  changes.upsert_articles.insert(changes.upsert_articles.end(),
                                 std::make_move_iterator(rows.begin()),
                                 std::make_move_iterator(rows.end()));
  changes.upsert_article_bodies.insert(changes.upsert_article_bodies.end(),
                                       std::make_move_iterator(bodies.begin()),
                                       std::make_move_iterator(bodies.end()));
  return {};
}

void FetchedTexts::release(const PersistedChanges& changes) {
  if (changes.fetched_articles.empty()) return;
  std::lock_guard hold(mutex_);
  for (const FetchedArticle& named : changes.fetched_articles) {
    auto at = find(named.answer);
    if (at == kept_.end()) continue;
    bytes_ -= at->bytes;
    kept_.erase(at);
  }
}

}  // namespace kavri::store
