#include "state_store/library_answer.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace kavri::store {
namespace {

// One article's text as the record framework writes it when every text is empty: the pieces
// around its text values, each of which stands as "" after a key. Written by the framework
// itself, so the keys, their order and the flag's and nulls' forms are always the record's own.
struct Skeleton {
  std::string text;
  std::vector<std::string_view> pieces;  // one more than the texts
};

Result<Skeleton> skeleton_of(bool read, bool favorite, bool read_later) {
  Article empty;
  empty.read = read;
  if (favorite) empty.favorite_at.emplace();
  if (read_later) empty.read_later_at.emplace();
  Skeleton skeleton;
  skeleton.text = json::record_to_json(empty);
  std::string_view text = skeleton.text;
  std::size_t start = 0;
  for (std::size_t at = text.find(":\"\""); at != std::string_view::npos;
       at = text.find(":\"\"", start)) {
    skeleton.pieces.push_back(text.substr(start, at + 1 - start));
    start = at + 3;
  }
  skeleton.pieces.push_back(text.substr(start));
  const std::size_t texts = ArticleRowTexts::kTexts + (favorite ? 1 : 0) + (read_later ? 1 : 0);
  if (skeleton.pieces.size() != texts + 1) {
    return make_error("the article's JSON form does not hold its texts where the load expects");
  }
  return skeleton;
}

char* put(char* to, std::string_view text) {
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

}  // namespace

LoadedLibrary::LoadedLibrary(PersistedState head, std::size_t room) : head_(std::move(head)) {
  text_.reserve(room);
  // The buffer is written once from start to end and densely: in huge pages, a first touch
  // costs one fault for every 2 MiB instead of 512, which on a busy machine (and more so in a
  // virtual one) is most of what copying the texts costs. Only the whole huge pages inside it.
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(text_.data());
  const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (start + text_.capacity()) & ~(kHuge - 1);
  if (last > first) {
    // Only advice: without it the buffer is the same, in small pages.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

void LoadedLibrary::add_article(const ArticleRowTexts& row) {
  Sizes& sizes = articles_.emplace_back();
  sizes.shape =
      static_cast<std::uint8_t>((row.read ? kRead : 0) | (row.favorite_at ? kFavorite : 0) |
                                (row.read_later_at ? kReadLater : 0));
  std::uint32_t* size = sizes.texts;
  auto copy = [&](std::string_view text) {
    text_.append(text);
    escape_growth_ += json::escaped_size(text) - text.size();
    // SQLite holds no text of 2 GiB or more.
    *size++ = static_cast<std::uint32_t>(text.size());
  };
  for (std::string_view text : row.texts) copy(text);
  if (row.favorite_at) copy(*row.favorite_at);
  if (row.read_later_at) copy(*row.read_later_at);
}

Result<std::string> LoadedLibrary::write_answer() {
  // The library but its articles, cut where the articles' elements go.
  std::string head;
  std::size_t cut = 0;
  {
    json::Writer writer(head);
    writer.begin_object();
    for (const auto& field : json::RecordTraits<PersistedState>::descriptor().fields()) {
      writer.key(field.key);
      if (field.key == "articles") {
        writer.begin_array();
        cut = head.size();
        writer.end_array();
      } else {
        field.write(writer, head_);
      }
    }
    writer.end_object();
  }
  std::array<Skeleton, 8> skeletons;
  for (int shape = 0; shape < 8; ++shape) {
    KAVRI_TRY_ASSIGN(skeletons[static_cast<std::size_t>(shape)],
                     skeleton_of(shape & kRead, shape & kFavorite, shape & kReadLater));
  }

  const std::size_t copied = text_.size();
  std::size_t total = head.size() + copied + escape_growth_;
  if (!articles_.empty()) total += articles_.size() - 1;  // the commas between them
  for (const Sizes& sizes : articles_) total += skeletons[sizes.shape].text.size();

  // The texts move to the buffer's end; the answer is then written from its start. Up to any
  // byte, the answer holds no more than the texts before it, the skeletons, the commas and the
  // head, and those lie between the written text and the texts still to be read: writing never
  // overtakes reading.
  text_.resize(total);
  char* const start = text_.data();
  const char* from = start + (total - copied);
  std::memmove(start + (total - copied), start, copied);
  char* to = put(start, std::string_view(head).substr(0, cut));
  for (std::size_t i = 0; i < articles_.size(); ++i) {
    if (i > 0) *to++ = ',';
    const Sizes& sizes = articles_[i];
    const Skeleton& skeleton = skeletons[sizes.shape];
    to = put(to, skeleton.pieces[0]);
    for (std::size_t t = 0; t + 1 < skeleton.pieces.size(); ++t) {
      to = json::write_string_at(to, std::string_view(from, sizes.texts[t]));
      from += sizes.texts[t];
      to = put(to, skeleton.pieces[t + 1]);
    }
  }
  to = put(to, std::string_view(head).substr(cut));
  if (to != start + total || from != start + total) {
    return make_error("the library's answer came out at another size than it was laid out for");
  }
  articles_.clear();
  return std::move(text_);
}

}  // namespace kavri::store
