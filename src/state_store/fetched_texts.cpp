/*
 * Holds the texts of fetched items in one deque, sorted by answer number, from keep until a
 * release or the bounds push them out. resolve copies texts into a change set and leaves them
 * kept, so release comes only after it, with the same change set. Answers with and without bodies
 * share the deque but are counted apart, and one mutex guards the deque, the counts and the last
 * number.
 */
#include "state_store/fetched_texts.h"

#include <algorithm>
#include <utility>

namespace kavri::store {

std::uint64_t FetchedTexts::keep(std::vector<KeptItem> items, bool bodies_left_out) {
  std::size_t bytes = 0;
  for (const KeptItem& item : items) {
    bytes += item.title.size() + item.url.size() + item.published_at.size() + item.excerpt.size() +
             item.content.size() + item.image_url.size();
  }
  const std::size_t kind = bodies_left_out ? 1 : 0;
  const std::size_t max_answers = bodies_left_out ? kMaxLeftOutAnswers : kMaxAnswers;
  const std::size_t max_bytes = bodies_left_out ? kMaxLeftOutBytes : kMaxBytes;
  std::lock_guard hold(mutex_);
  // Numbers start at 1 and only grow, and are taken under the same lock as the append, which keeps
  // the deque sorted for the binary search in find.
  const std::uint64_t answer = ++last_;
  kept_.push_back(Kept{answer, std::move(items), bytes, bodies_left_out});
  answers_[kind] += 1;
  bytes_[kind] += bytes;
  // The oldest answer of the same kind goes, never the one just kept.
  while (answers_[kind] > max_answers || (bytes_[kind] > max_bytes && answers_[kind] > 1)) {
    // The loop runs only with at least two answers of this kind, so the search finds one older
    // than the newest. A lone 10 MiB answer with bodies exceeds the 8 MiB bound and still stays.
    auto oldest = std::find_if(kept_.cbegin(), kept_.cend(),
                               [&](const Kept& kept) { return kept.left_out == bodies_left_out; });
    erase(oldest);
  }
  return answer;
}

// The caller holds the mutex. The counts are lowered first, because erasing from the deque
// invalidates the iterator.
void FetchedTexts::erase(std::deque<Kept>::const_iterator at) {
  const std::size_t kind = at->left_out ? 1 : 0;
  answers_[kind] -= 1;
  bytes_[kind] -= at->bytes;
  kept_.erase(at);
}

std::deque<FetchedTexts::Kept>::const_iterator FetchedTexts::find(std::uint64_t answer) const {
  // Answers are kept in the order of their numbers.
  auto at =
      std::lower_bound(kept_.begin(), kept_.end(), answer,
                       [](const Kept& kept, std::uint64_t wanted) { return kept.answer < wanted; });
  // The search stops at the first number not below the wanted one: with 3 and 5 kept, asking for 4
  // lands on 5, hence the equality test.
  return at != kept_.end() && at->answer == answer ? at : kept_.end();
}

Status FetchedTexts::resolve(PersistedChanges& changes) const {
  if (changes.fetched_articles.empty()) return {};
  // Gathered apart from the change set, so that a failure halfway through leaves it untouched.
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
      ArticleBodyChange body;
      body.article_id = named.article_id;
      body.content = item.content;
      bodies.push_back(std::move(body));
      // The body is already queued by now; only the row is skipped.
      if (named.row_carried) continue;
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

std::vector<std::optional<std::string>> FetchedTexts::bodies(
    const std::vector<std::uint64_t>& answers, const std::vector<std::uint64_t>& items) const {
  // Sized by the shorter list, so both indexes stay in range; entries start empty and stay so when
  // nothing is found.
  std::vector<std::optional<std::string>> found(std::min(answers.size(), items.size()));
  std::lock_guard hold(mutex_);
  for (std::size_t i = 0; i < found.size(); ++i) {
    auto kept = find(answers[i]);
    if (kept != kept_.end() && items[i] < kept->items.size())
      found[i] = kept->items[items[i]].content;
  }
  return found;
}

void FetchedTexts::release(const PersistedChanges& changes) {
  if (changes.fetched_articles.empty()) return;
  std::lock_guard hold(mutex_);
  for (const FetchedArticle& named : changes.fetched_articles) {
    auto at = find(named.answer);
    // Several articles may name one answer: the first erases it whole, and the later ones find
    // nothing.
    if (at != kept_.end()) erase(at);
  }
}

void FetchedTexts::release(const std::vector<std::uint64_t>& answers) {
  std::lock_guard hold(mutex_);
  for (std::uint64_t answer : answers) {
    auto at = find(answer);
    if (at != kept_.end()) erase(at);
  }
}

}  // namespace kavri::store
