/*
 * Fills the state records from simdjson's DOM, turning the library's error codes into one internal
 * exception. The public function parses the text, hands the top-level object to the record reader,
 * and maps a parse error or a failed field to an empty result. The small helpers pair a key lookup
 * with a type check, so the record code reads as plain assignments. Parsed elements and string
 * views point into storage held by the parser, which is why texts are copied into the records
 * before the call returns.
 */
#include "simdjson_reference.h"

#include <string>
#include <string_view>

namespace kavri::bench {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Thrown by the readers below when a value is missing or of the wrong type; caught once per read.
struct Unreadable {};

// Unwraps a result or throws Unreadable. An error from an earlier step travels inside the result:
// for a missing key, o[key].get_string() carries the lookup error through to here, so one check
// covers both. The move is needed because get is called on an rvalue.
template <typename T>
T checked(simdjson::simdjson_result<T> result) {
  T value;
  if (std::move(result).get(value) != simdjson::SUCCESS) throw Unreadable{};
  return value;
}

// The view returned by get_string points into the parser's buffers, which the next parse
// overwrites, so the text is copied.
std::string text(const object& o, const char* key) {
  return std::string(checked(o[key].get_string()));
}
// Rejects numbers written with a fraction or exponent and those outside the signed 64-bit range.
std::int64_t integer(const object& o, const char* key) { return checked(o[key].get_int64()); }
bool flag(const object& o, const char* key) { return checked(o[key].get_bool()); }

// The key must be present, and only null gives nullopt. This is stricter than the helper of the
// same name in the nlohmann reader, which also accepts a missing key.
std::optional<std::string> optional_text(const object& o, const char* key) {
  const element value = checked(o[key]);
  if (value.is_null()) return std::nullopt;
  return std::string(checked(value.get_string()));
}

// A failed lookup gives the fallback; once the value is found, read decides, and the readers
// passed in throw on null or a wrong type.
template <typename T, typename Read>
T value_or(const object& o, const char* key, T fallback, Read read) {
  element value;
  if (o[key].get(value) != simdjson::SUCCESS) return fallback;
  return read(value);
}

bool flag_or(const object& o, const char* key, bool fallback) {
  return value_or(o, key, fallback, [](const element& e) { return checked(e.get_bool()); });
}

// A missing key gives an empty map, but a present value that is not an object, or one entry of the
// wrong type, fails the whole read.
template <typename Map, typename Read>
Map map_of(const object& o, const char* key, Read read) {
  Map map;
  element value;
  if (o[key].get(value) != simdjson::SUCCESS) return map;
  for (const auto field : checked(value.get_object())) {
    map.emplace(std::string(field.key), read(field.value));
  }
  return map;
}

// Stops at the first bad value by throwing Unreadable, which discards the records gathered so far.
// The caller must catch it.
store::PersistedState read_state(const object& document) {
  store::PersistedState state;
  for (const element item : checked(document["folders"].get_array())) {
    const object f = checked(item.get_object());
    // Positional, so the order must match the fields of the folder record.
    state.folders.push_back(
        {text(f, "id"), text(f, "name"), integer(f, "position"), text(f, "createdAt")});
  }
  for (const element item : checked(document["feeds"].get_array())) {
    const object f = checked(item.get_object());
    store::Feed feed;
    feed.id = text(f, "id");
    feed.name = text(f, "name");
    feed.url = text(f, "url");
    feed.site_url = text(f, "siteUrl");
    feed.folder_id = text(f, "folderId");
    feed.icon = text(f, "icon");
    feed.color = text(f, "color");
    feed.favicon_url = text(f, "faviconUrl");
    feed.use_favicon = flag(f, "useFavicon");
    feed.status = text(f, "status");
    feed.last_updated = text(f, "lastUpdated");
    feed.history_page = integer(f, "historyPage");
    feed.history_exhausted = flag(f, "historyExhausted");
    feed.subscribed = flag(f, "subscribed");
    feed.etag = text(f, "etag");
    feed.last_modified = text(f, "lastModified");
    state.feeds.push_back(std::move(feed));
  }
  for (const element item : checked(document["articles"].get_array())) {
    const object a = checked(item.get_object());
    store::Article article;
    article.id = text(a, "id");
    article.feed_id = text(a, "feedId");
    article.title = text(a, "title");
    article.url = text(a, "url");
    article.published_at = text(a, "publishedAt");
    article.excerpt = text(a, "excerpt");
    article.content = text(a, "content");
    article.image_url = text(a, "imageUrl");
    article.reader_html = text(a, "readerHtml");
    article.reader_title = text(a, "readerTitle");
    article.reader_byline = text(a, "readerByline");
    article.reader_site_name = text(a, "readerSiteName");
    article.reader_fetched_at = text(a, "readerFetchedAt");
    article.read = flag(a, "read");
    article.favorite_at = optional_text(a, "favoriteAt");
    article.read_later_at = optional_text(a, "readLaterAt");
    state.articles.push_back(std::move(article));
  }
  state.theme = optional_text(document, "theme");
  const object b = checked(document["backup"].get_object());
  state.backup = {flag(b, "automatic"), text(b, "directory"), optional_text(b, "lastBackupAt")};
  const object u = checked(document["ui"].get_object());
  // These take an element instead of an object and a key, the form value_or and map_of need once
  // they have done the lookup themselves.
  const auto read_flag = [](const element& e) { return checked(e.get_bool()); };
  const auto read_text = [](const element& e) { return std::string(checked(e.get_string())); };
  const auto read_integer = [](const element& e) { return checked(e.get_int64()); };
  store::UiPreferences& ui = state.ui;
  ui.locale = text(u, "locale");
  ui.starter_catalog_seen = flag(u, "starterCatalogSeen");
  ui.feed_density = text(u, "feedDensity");
  ui.group_similar = flag(u, "groupSimilar");
  ui.refresh_feeds_on_startup = flag_or(u, "refreshFeedsOnStartup", true);
  ui.periodic_refresh_enabled = flag_or(u, "periodicRefreshEnabled", true);
  ui.refresh_interval_minutes =
      value_or<std::int64_t>(u, "refreshIntervalMinutes", 30, read_integer);
  ui.sources_pane_width = integer(u, "sourcesPaneWidth");
  ui.articles_pane_width = integer(u, "articlesPaneWidth");
  // get_double also converts integers, so a scale written as 1 is read as 1.0.
  ui.text_scale = checked(u["textScale"].get_double());
  ui.light_scheme = text(u, "lightScheme");
  ui.dark_scheme = text(u, "darkScheme");
  ui.ad_block_enabled = flag_or(u, "adBlockEnabled", true);
  ui.darken_websites = flag_or(u, "darkenWebsites", true);
  ui.source_website_dark_modes = map_of<store::FlagMap>(u, "sourceWebsiteDarkModes", read_flag);
  ui.source_website_audio_modes = map_of<store::FlagMap>(u, "sourceWebsiteAudioModes", read_flag);
  ui.source_website_mobile_modes = map_of<store::FlagMap>(u, "sourceWebsiteMobileModes", read_flag);
  ui.source_website_ad_block_modes =
      map_of<store::FlagMap>(u, "sourceWebsiteAdBlockModes", read_flag);
  ui.remember_source_view_modes = flag_or(u, "rememberSourceViewModes", true);
  ui.source_view_modes = map_of<store::TextMap>(u, "sourceViewModes", read_text);
  ui.cache_limit_mb = integer(u, "cacheLimitMb");
  ui.hotkeys_enabled = flag(u, "hotkeysEnabled");
  ui.font_choice = text(u, "fontChoice");
  ui.system_font_family = text(u, "systemFontFamily");
  ui.sidebar_feed_height = integer(u, "sidebarFeedHeight");
  ui.sidebar_library_height = integer(u, "sidebarLibraryHeight");
  ui.sidebar_folders_height = integer(u, "sidebarFoldersHeight");
  return state;
}

}  // namespace

// The parser is changed by the call and must not be shared by two reads at once. The returned
// state holds its own copies and stays valid after the parser is reused or destroyed.
std::optional<store::PersistedState> simdjson_read_state(simdjson::dom::parser& parser,
                                                         const simdjson::padded_string& text) {
  element document;
  if (parser.parse(text).get(document) != simdjson::SUCCESS) return std::nullopt;
  try {
    // Kept inside the try because a top level that is not an object, such as an array, also throws
    // Unreadable.
    return read_state(checked(document.get_object()));
  } catch (const Unreadable&) {
    return std::nullopt;
  }
}

}  // namespace kavri::bench
