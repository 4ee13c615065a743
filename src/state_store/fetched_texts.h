// The item texts of the latest fetch_feed answers, kept on the host so that a change set can name
// a fetched article by the answer and item it came in, instead of carrying its texts back: a
// refresh of thousands of articles otherwise made, sent and read every row and body a second
// time, on the page's thread, for the one write. The texts of an answer go once a committed change
// set has named it (its new articles are then stored), and the oldest go past a bound, since an
// answer no change set names (nothing new in it, or a fetch whose result was dropped) would
// otherwise be kept for good. A change set naming a text no longer kept is refused whole before
// it is written; the page sends it again with the texts.
//
// A refresh's answers leave the items' bodies out (the page would only read them to hand them back
// and let go of them): their texts are kept with each body cleaned as the page cleans what it
// stores, under a bound of their own that holds a whole refresh, since the page has no body to send
// in their place; the page lets go of those no change set will name once its refresh is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

// The words the refusal of a change set that names a text no longer kept begins with.
inline constexpr std::string_view kFetchedTextGone = "a fetched text is no longer kept";

// What is kept of one fetched item: the texts of its row and its body.
struct KeptItem {
  std::string title, url, published_at, excerpt, content, image_url;
};

class FetchedTexts {
 public:
  // How many answers are kept at most, and how many bytes of their texts: a refresh names each
  // answer within a few batches of six, and a refresh that brings nothing new names none, so
  // that what it fetched stays here until pushed out.
  static constexpr std::size_t kMaxAnswers = 48;
  static constexpr std::size_t kMaxBytes = 8u * 1024 * 1024;
  // The same for answers that left their bodies out: a refresh of a thousand feeds, whose writes
  // may fall behind its fetches on a busy machine.
  static constexpr std::size_t kMaxLeftOutAnswers = 1024;
  static constexpr std::size_t kMaxLeftOutBytes = 96u * 1024 * 1024;

  // Keeps the texts of one answer's items; answers the answer's number (never 0). BODIES_LEFT_OUT:
  // the answer carries none of the bodies, so they are kept under the bound of such answers.
  std::uint64_t keep(std::vector<KeptItem> items, bool bodies_left_out = false);

  // Each article CHANGES names by its fetched item becomes a row (after the rows it carries) and a
  // body (after its bodies) with that item's texts, the named marks and no reader copy; one whose
  // row is carried gets only the body. Fails, changing nothing, when a named item is gone.
  Status resolve(PersistedChanges& changes) const;

  // The kept body of each item ITEMS[i] of answer ANSWERS[i]; none where it is no longer kept.
  std::vector<std::optional<std::string>> bodies(const std::vector<std::uint64_t>& answers,
                                                 const std::vector<std::uint64_t>& items) const;

  // Lets go of the answers CHANGES named: it has been committed.
  void release(const PersistedChanges& changes);
  // Lets go of ANSWERS: no change set will name them.
  void release(const std::vector<std::uint64_t>& answers);

 private:
  struct Kept {
    std::uint64_t answer = 0;
    std::vector<KeptItem> items;
    std::size_t bytes = 0;
    bool left_out = false;
  };
  // Where ANSWER is kept, or the end.
  std::deque<Kept>::const_iterator find(std::uint64_t answer) const;
  void erase(std::deque<Kept>::const_iterator at);

  mutable std::mutex mutex_;
  std::deque<Kept> kept_;
  // What is kept, of answers with their bodies ([0]) and without ([1]).
  std::size_t answers_[2] = {0, 0};
  std::size_t bytes_[2] = {0, 0};
  std::uint64_t last_ = 0;
};

}  // namespace kavri::store
