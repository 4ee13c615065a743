// The library a load has read, kept for its answer: the settings, folders and feeds as records,
// and the articles as their texts copied one after another into the one buffer that their JSON
// text is later written in. A load of 100,000 articles so makes no hundred thousand records of
// sixteen fields, and its answer needs no memory but its own: on a busy machine every page the
// process touches for the first time is dear, and the records cost as many pages again as the
// answer. The text is written, after the lock has been released, by write_answer(), whose bytes
// are those of persisted_state_to_json for the same library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "state_store/library_rows.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

class LoadedLibrary {
 public:
  // HEAD is the library but its articles (its article list stays empty); ROOM is how many bytes
  // the answer is expected to take, reserved at once so that the texts never move while they
  // are copied.
  LoadedLibrary(PersistedState head, std::size_t room);

  // Copies the texts of ROW, the next article in the answer's order.
  void add_article(const ArticleRowTexts& row);

  const PersistedState& head() const { return head_; }
  std::size_t article_count() const { return articles_.size(); }

  // The answer's compact JSON text, written in place over the copied texts; once only, as it
  // takes the buffer.
  Result<std::string> write_answer();

 private:
  // Bit 0: read; bit 1: a favoriteAt; bit 2: a readLaterAt.
  enum Shape : std::uint8_t { kRead = 1, kFavorite = 2, kReadLater = 4 };
  struct Sizes {
    std::uint32_t texts[ArticleRowTexts::kTexts + 2];
    std::uint8_t shape;
  };

  PersistedState head_;
  std::string text_;
  std::vector<Sizes> articles_;
  // What escaping adds to the copied texts, so the answer's size is known before it is written.
  std::size_t escape_growth_ = 0;
};

}  // namespace kavri::store
