#include "state_store/snapshot_checks.h"

#include <array>
#include <cmath>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "base/unicode_text.h"

namespace kavri::store {
namespace {

Error must_not_be_empty(std::string_view label) {
  return make_error(std::string(label) + " must not be empty");
}

Error with_value(std::string_view text, std::string_view value) {
  std::string out(text);
  out += value;
  return make_error(std::move(out));
}

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  for (const std::string_view candidate : allowed) {
    if (value == candidate) return true;
  }
  return false;
}

// The checks read a few texts of every record, and in a large library those lie far beyond the
// caches, each a wait for memory. Asking for the texts of a record some records ahead, and for
// the id set's slot of a nearer one (whose id is then on its way), lets those waits overlap, so
// that a record costs the same whatever the library's size.
constexpr std::size_t kPrefetchAhead = 16;
constexpr std::size_t kSlotAhead = 8;

// Before record I of RECORDS is checked. TEXTS gives the texts of a record that its check reads.
template <typename R, typename Texts>
void prefetch_ahead(const std::vector<R>& records, std::size_t i, const IdSet& ids, Texts texts) {
  if (i + kPrefetchAhead < records.size()) {
    std::apply([](const auto&... text) { (__builtin_prefetch(text.data()), ...); },
               texts(records[i + kPrefetchAhead]));
  }
  if (i + kSlotAhead < records.size()) ids.prefetch(records[i + kSlotAhead].id);
}

Status check_folders(const std::vector<Folder>& folders, IdSet& ids) {
  // Name keys are made text (trimmed and lower-cased), so this set owns them.
  std::unordered_set<std::string> name_keys;
  name_keys.reserve(folders.size());
  LowerCaser lower;
  std::string key;
  for (const Folder& folder : folders) {
    KAVRI_TRY(require_unique_nonempty(ids, "folder id", folder.id));
    if (is_blank(folder.name)) return must_not_be_empty("folder name");
    if (is_blank(folder.created_at)) return must_not_be_empty("folder creation time");
    if (folder.position < 0) return with_value("invalid folder position for ", folder.id);
    lower.lower(trim_unicode_white_space(folder.name), key);
    if (!name_keys.insert(key).second) return with_value("duplicate folder name: ", folder.name);
  }
  return {};
}

Status check_feeds(const std::vector<Feed>& feeds, const IdSet& folder_ids, IdSet& ids) {
  for (std::size_t i = 0; i < feeds.size(); ++i) {
    prefetch_ahead(feeds, i, ids, [](const Feed& f) {
      return std::tie(f.id, f.name, f.url, f.last_updated, f.folder_id);
    });
    const Feed& feed = feeds[i];
    KAVRI_TRY(require_unique_nonempty(ids, "feed id", feed.id));
    if (is_blank(feed.name)) return must_not_be_empty("feed name");
    if (is_blank(feed.url)) return must_not_be_empty("feed URL");
    if (is_blank(feed.last_updated)) return must_not_be_empty("feed update time");
    if (!feed.folder_id.empty() && !folder_ids.contains(feed.folder_id)) {
      return make_error("feed " + feed.id + " references unknown folder " + feed.folder_id);
    }
  }
  return {};
}

Status check_articles(const std::vector<Article>& articles, const IdSet& feed_ids, IdSet& ids) {
  for (std::size_t i = 0; i < articles.size(); ++i) {
    prefetch_ahead(articles, i, ids, [](const Article& a) {
      return std::tie(a.id, a.feed_id, a.title, a.url, a.published_at);
    });
    const Article& article = articles[i];
    KAVRI_TRY(require_unique_nonempty(ids, "article id", article.id));
    if (is_blank(article.feed_id)) return must_not_be_empty("article feed id");
    if (is_blank(article.title)) return must_not_be_empty("article title");
    if (is_blank(article.url)) return must_not_be_empty("article URL");
    if (is_blank(article.published_at)) return must_not_be_empty("article publication time");
    if (!feed_ids.contains(article.feed_id)) {
      return make_error("article " + article.id + " references unknown feed " + article.feed_id);
    }
  }
  return {};
}

Status check_preferences(const PersistedState& state) {
  static constexpr std::array<std::string_view, 2> kThemes = {"dark", "light"};
  static constexpr std::array<std::string_view, 2> kLocales = {"ru", "en"};
  static constexpr std::array<std::string_view, 3> kDensities = {"compact", "comfortable", "ultra"};
  static constexpr std::array<std::string_view, 4> kFonts = {"system", "pt-mono", "ibm-plex-mono",
                                                             "jetbrains-mono"};
  if (state.theme && !one_of(*state.theme, kThemes)) {
    return with_value("unsupported theme: ", *state.theme);
  }
  const UiPreferences& ui = state.ui;
  if (!one_of(ui.locale, kLocales)) return with_value("unsupported locale: ", ui.locale);
  if (!one_of(ui.feed_density, kDensities)) {
    return with_value("unsupported feed density: ", ui.feed_density);
  }
  if (!std::isfinite(ui.text_scale)) return make_error("text scale must be finite");
  const std::int64_t interval = ui.refresh_interval_minutes;
  if (interval != 15 && interval != 30 && interval != 60 && interval != 120) {
    return with_value("unsupported refresh interval: ", std::to_string(interval));
  }
  if (!one_of(ui.font_choice, kFonts))
    return with_value("unsupported font choice: ", ui.font_choice);
  return {};
}

}  // namespace

Status require_unique_nonempty(IdSet& ids, std::string_view label, std::string_view value) {
  if (is_blank(value)) return must_not_be_empty(label);
  if (!ids.insert(value)) {
    std::string out = "duplicate ";
    out += label;
    out += ": ";
    out += value;
    return make_error(std::move(out));
  }
  return {};
}

Status validate_state_snapshot(const PersistedState& state) {
  // The sets hold views into STATE, which nothing changes during the check.
  IdSet folder_ids(state.folders.size());
  KAVRI_TRY(check_folders(state.folders, folder_ids));
  IdSet feed_ids(state.feeds.size());
  KAVRI_TRY(check_feeds(state.feeds, folder_ids, feed_ids));
  IdSet article_ids(state.articles.size());
  KAVRI_TRY(check_articles(state.articles, feed_ids, article_ids));
  return check_preferences(state);
}

}  // namespace kavri::store
