#include "state_store/fetched_texts.h"

#include <algorithm>
#include <utility>

namespace kavri::store {

std::uint64_t FetchedTexts::keep(std::vector<std::string> texts) {
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  std::lock_guard hold(mutex_);
  const std::uint64_t answer = ++last_;
  kept_.push_back(Kept{answer, std::move(texts), bytes});
  bytes_ += bytes;
  while (kept_.size() > kMaxAnswers || (bytes_ > kMaxBytes && kept_.size() > 1)) {
    bytes_ -= kept_.front().bytes;
    kept_.pop_front();
  }
  return answer;
}

const FetchedTexts::Kept* FetchedTexts::find(std::uint64_t answer) const {
  // Answers are kept in the order of their numbers.
  auto at =
      std::lower_bound(kept_.begin(), kept_.end(), answer,
                       [](const Kept& kept, std::uint64_t wanted) { return kept.answer < wanted; });
  return at != kept_.end() && at->answer == answer ? &*at : nullptr;
}

Status FetchedTexts::resolve(PersistedChanges& changes) const {
  if (changes.fetched_bodies.empty()) return {};
  std::vector<ArticleBodyChange> bodies;
  bodies.reserve(changes.fetched_bodies.size());
  {
    std::lock_guard hold(mutex_);
    for (const FetchedBody& named : changes.fetched_bodies) {
      const Kept* kept = find(named.answer);
      if (kept == nullptr || named.item >= kept->texts.size()) {
        return make_error(std::string(kFetchedTextGone) + ": " + std::to_string(named.answer) +
                          "/" + std::to_string(named.item) + " of " + named.article_id);
      }
      ArticleBodyChange body;
      body.article_id = named.article_id;
      body.content = kept->texts[named.item];
      bodies.push_back(std::move(body));
    }
  }
  changes.upsert_article_bodies.insert(changes.upsert_article_bodies.end(),
                                       std::make_move_iterator(bodies.begin()),
                                       std::make_move_iterator(bodies.end()));
  return {};
}

void FetchedTexts::release(const PersistedChanges& changes) {
  if (changes.fetched_bodies.empty()) return;
  std::lock_guard hold(mutex_);
  for (const FetchedBody& named : changes.fetched_bodies) {
    auto at = std::find_if(kept_.begin(), kept_.end(),
                           [&](const Kept& kept) { return kept.answer == named.answer; });
    if (at == kept_.end()) continue;
    bytes_ -= at->bytes;
    kept_.erase(at);
  }
}

}  // namespace kavri::store
