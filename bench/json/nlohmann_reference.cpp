/*
 * Converts the state records to and from JSON text by way of a complete document tree. Reading
 * parses the text into a tree, then copies values out of it into plain records; writing builds a
 * second tree in an order-keeping variant and dumps it. The two directions share no state, only
 * the key names, so a key renamed on one side must be renamed on the other. Failures while reading
 * leave as the library's exceptions, since nothing here catches them.
 */
#include "nlohmann_reference.h"

#include <nlohmann/json.hpp>

namespace kavri::bench {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Treats a missing key and an explicit null alike, both giving nullopt. A present value of another
// type than string still throws from get.
std::optional<std::string> optional_text(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

// A missing key gives an empty map. Null is not taken as missing here, unlike in optional_text:
// whatever is present goes to the library's conversion.
template <typename Map>
Map map_of(const json& object, const char* key) {
  Map map;
  const auto it = object.find(key);
  if (it != object.end()) it->get_to(map);
  return map;
}

// The fallback covers a missing key only. A present null or a value of the wrong type goes to get
// and throws, so bad data is not silently replaced by the default.
template <typename T>
T value_or(const json& object, const char* key, T fallback) {
  const auto it = object.find(key);
  return it == object.end() ? fallback : it->get<T>();
}

}  // namespace

// Either returns a full state or throws: parse on malformed text, at on a missing key, get on a
// wrong type. The half-filled local state is destroyed on the way out, so the caller doesn't see a
// partial result.
store::PersistedState nlohmann_read_state(std::string_view text) {
  // The tree owns copies of the strings, so the text has to live only for this call. The document
  // is const, and operator[] on a const tree must not be given a missing key; that is why lookups
  // go through at or find.
  const json document = json::parse(text.begin(), text.end());
  store::PersistedState state;
  for (const json& f : document.at("folders")) {
    // The braces fill the folder by position, so their order has to follow the order of its
    // fields, not that of the JSON keys.
    state.folders.push_back({f.at("id").get<std::string>(), f.at("name").get<std::string>(),
                             f.at("position").get<std::int64_t>(),
                             f.at("createdAt").get<std::string>()});
  }
  for (const json& f : document.at("feeds")) {
    store::Feed feed;
    feed.id = f.at("id").get<std::string>();
    feed.name = f.at("name").get<std::string>();
    feed.url = f.at("url").get<std::string>();
    feed.site_url = f.at("siteUrl").get<std::string>();
    feed.folder_id = f.at("folderId").get<std::string>();
    feed.icon = f.at("icon").get<std::string>();
    feed.color = f.at("color").get<std::string>();
    feed.favicon_url = f.at("faviconUrl").get<std::string>();
    feed.use_favicon = f.at("useFavicon").get<bool>();
    feed.status = f.at("status").get<std::string>();
    feed.last_updated = f.at("lastUpdated").get<std::string>();
    // get converts between number kinds: 2.0 is accepted and becomes 2, where the get_int64 of the
    // simdjson reader rejects a value written with a fraction. A string or a boolean throws.
    feed.history_page = f.at("historyPage").get<std::int64_t>();
    feed.history_exhausted = f.at("historyExhausted").get<bool>();
    feed.subscribed = f.at("subscribed").get<bool>();
    feed.etag = f.at("etag").get<std::string>();
    feed.last_modified = f.at("lastModified").get<std::string>();
    // The record is declared inside the loop, so moving its strings out leaves nothing behind for
    // the next element.
    state.feeds.push_back(std::move(feed));
  }
  for (const json& a : document.at("articles")) {
    store::Article article;
    article.id = a.at("id").get<std::string>();
    article.feed_id = a.at("feedId").get<std::string>();
    article.title = a.at("title").get<std::string>();
    article.url = a.at("url").get<std::string>();
    article.published_at = a.at("publishedAt").get<std::string>();
    article.excerpt = a.at("excerpt").get<std::string>();
    article.content = a.at("content").get<std::string>();
    article.image_url = a.at("imageUrl").get<std::string>();
    article.reader_html = a.at("readerHtml").get<std::string>();
    article.reader_title = a.at("readerTitle").get<std::string>();
    article.reader_byline = a.at("readerByline").get<std::string>();
    article.reader_site_name = a.at("readerSiteName").get<std::string>();
    article.reader_fetched_at = a.at("readerFetchedAt").get<std::string>();
    article.read = a.at("read").get<bool>();
    // These two marks may be unset. The writer stores an unset one as null, which comes back here
    // as nullopt.
    article.favorite_at = optional_text(a, "favoriteAt");
    article.read_later_at = optional_text(a, "readLaterAt");
    state.articles.push_back(std::move(article));
  }
  state.theme = optional_text(document, "theme");
  const json& b = document.at("backup");
  // Filled by position as well: automatic, directory, then the last backup time, which may be null
  // or missing.
  state.backup = {b.at("automatic").get<bool>(), b.at("directory").get<std::string>(),
                  optional_text(b, "lastBackupAt")};
  const json& u = document.at("ui");
  // An alias into the state being returned, so the assignments below need no copy back.
  store::UiPreferences& ui = state.ui;
  ui.locale = u.at("locale").get<std::string>();
  ui.starter_catalog_seen = u.at("starterCatalogSeen").get<bool>();
  ui.feed_density = u.at("feedDensity").get<std::string>();
  ui.group_similar = u.at("groupSimilar").get<bool>();
  // The keys read with value_or or map_of may be missing, and the document still loads; those read
  // with at are required. A missing key here gives true, while a stored false stays false.
  ui.refresh_feeds_on_startup = value_or(u, "refreshFeedsOnStartup", true);
  ui.periodic_refresh_enabled = value_or(u, "periodicRefreshEnabled", true);
  // The type is spelled out because a bare 30 would make T an int, and the stored value would then
  // be read as int instead of the 64-bit type used for the other integers.
  ui.refresh_interval_minutes = value_or<std::int64_t>(u, "refreshIntervalMinutes", 30);
  ui.sources_pane_width = u.at("sourcesPaneWidth").get<std::int64_t>();
  ui.articles_pane_width = u.at("articlesPaneWidth").get<std::int64_t>();
  // An integer in the text is accepted too: 1 is read as 1.0.
  ui.text_scale = u.at("textScale").get<double>();
  ui.light_scheme = u.at("lightScheme").get<std::string>();
  ui.dark_scheme = u.at("darkScheme").get<std::string>();
  ui.ad_block_enabled = value_or(u, "adBlockEnabled", true);
  ui.darken_websites = value_or(u, "darkenWebsites", true);
  ui.source_website_dark_modes = map_of<store::FlagMap>(u, "sourceWebsiteDarkModes");
  ui.source_website_audio_modes = map_of<store::FlagMap>(u, "sourceWebsiteAudioModes");
  ui.source_website_mobile_modes = map_of<store::FlagMap>(u, "sourceWebsiteMobileModes");
  ui.source_website_ad_block_modes = map_of<store::FlagMap>(u, "sourceWebsiteAdBlockModes");
  ui.remember_source_view_modes = value_or(u, "rememberSourceViewModes", true);
  ui.source_view_modes = map_of<store::TextMap>(u, "sourceViewModes");
  ui.cache_limit_mb = u.at("cacheLimitMb").get<std::int64_t>();
  ui.hotkeys_enabled = u.at("hotkeysEnabled").get<bool>();
  ui.font_choice = u.at("fontChoice").get<std::string>();
  ui.system_font_family = u.at("systemFontFamily").get<std::string>();
  ui.sidebar_feed_height = u.at("sidebarFeedHeight").get<std::int64_t>();
  ui.sidebar_library_height = u.at("sidebarLibraryHeight").get<std::int64_t>();
  ui.sidebar_folders_height = u.at("sidebarFoldersHeight").get<std::int64_t>();
  return state;
}

// ordered_json keeps keys in the order they are inserted, so the output follows the order written
// below instead of being sorted by name.
std::string nlohmann_write_state(const store::PersistedState& state) {
  // Writes an unset text as null and so keeps the key in the output. The simdjson reader depends
  // on that, as its optional_text fails on a missing key. Both branches name ordered_json because
  // the conditional needs one common type.
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
  };
  ordered_json document;
  // The assignment yields the new element, and the reference binds to it. ordered_json holds its
  // members in a vector, so adding another key to document can move them and leave this reference
  // dangling; the array must therefore be filled before the next key is added. Starting from
  // array() makes an empty list print as [] instead of null.
  ordered_json& folders = document["folders"] = ordered_json::array();
  for (const store::Folder& f : state.folders) {
    // A braced list whose items are all pairs starting with a string becomes an object, so this
    // appends one object and not an array of arrays.
    folders.push_back(
        {{"id", f.id}, {"name", f.name}, {"position", f.position}, {"createdAt", f.created_at}});
  }
  ordered_json& feeds = document["feeds"] = ordered_json::array();
  for (const store::Feed& f : state.feeds) {
    feeds.push_back({{"id", f.id},
                     {"name", f.name},
                     {"url", f.url},
                     {"siteUrl", f.site_url},
                     {"folderId", f.folder_id},
                     {"icon", f.icon},
                     {"color", f.color},
                     {"faviconUrl", f.favicon_url},
                     {"useFavicon", f.use_favicon},
                     {"status", f.status},
                     {"lastUpdated", f.last_updated},
                     {"historyPage", f.history_page},
                     {"historyExhausted", f.history_exhausted},
                     {"subscribed", f.subscribed},
                     {"etag", f.etag},
                     {"lastModified", f.last_modified}});
  }
  ordered_json& articles = document["articles"] = ordered_json::array();
  for (const store::Article& a : state.articles) {
    articles.push_back({{"id", a.id},
                        {"feedId", a.feed_id},
                        {"title", a.title},
                        {"url", a.url},
                        {"publishedAt", a.published_at},
                        {"excerpt", a.excerpt},
                        {"content", a.content},
                        {"imageUrl", a.image_url},
                        {"readerHtml", a.reader_html},
                        {"readerTitle", a.reader_title},
                        {"readerByline", a.reader_byline},
                        {"readerSiteName", a.reader_site_name},
                        {"readerFetchedAt", a.reader_fetched_at},
                        {"read", a.read},
                        {"favoriteAt", optional(a.favorite_at)},
                        {"readLaterAt", optional(a.read_later_at)}});
  }
  // Goes through the same helper, so an unset theme is written as null.
  document["theme"] = optional(state.theme);
  document["backup"] = {{"automatic", state.backup.automatic},
                        {"directory", state.backup.directory},
                        {"lastBackupAt", optional(state.backup.last_backup_at)}};
  const store::UiPreferences& u = state.ui;
  // Starting from object() makes an empty map print as {}; a default value would print as null,
  // which the readers' map_of does not take as an empty map.
  const auto flags = [](const store::FlagMap& map) {
    ordered_json object = ordered_json::object();
    for (const auto& [key, flag] : map) object[key] = flag;
    return object;
  };
  const auto texts = [](const store::TextMap& map) {
    ordered_json object = ordered_json::object();
    for (const auto& [key, text] : map) object[key] = text;
    return object;
  };
  // Writes the keys the readers treat as optional as well, so their fallbacks do not come into
  // play for text produced here.
  document["ui"] = {{"locale", u.locale},
                    {"starterCatalogSeen", u.starter_catalog_seen},
                    {"feedDensity", u.feed_density},
                    {"groupSimilar", u.group_similar},
                    {"refreshFeedsOnStartup", u.refresh_feeds_on_startup},
                    {"periodicRefreshEnabled", u.periodic_refresh_enabled},
                    {"refreshIntervalMinutes", u.refresh_interval_minutes},
                    {"sourcesPaneWidth", u.sources_pane_width},
                    {"articlesPaneWidth", u.articles_pane_width},
                    {"textScale", u.text_scale},
                    {"lightScheme", u.light_scheme},
                    {"darkScheme", u.dark_scheme},
                    {"adBlockEnabled", u.ad_block_enabled},
                    {"darkenWebsites", u.darken_websites},
                    {"sourceWebsiteDarkModes", flags(u.source_website_dark_modes)},
                    {"sourceWebsiteAudioModes", flags(u.source_website_audio_modes)},
                    {"sourceWebsiteMobileModes", flags(u.source_website_mobile_modes)},
                    {"sourceWebsiteAdBlockModes", flags(u.source_website_ad_block_modes)},
                    {"rememberSourceViewModes", u.remember_source_view_modes},
                    {"sourceViewModes", texts(u.source_view_modes)},
                    {"cacheLimitMb", u.cache_limit_mb},
                    {"hotkeysEnabled", u.hotkeys_enabled},
                    {"fontChoice", u.font_choice},
                    {"systemFontFamily", u.system_font_family},
                    {"sidebarFeedHeight", u.sidebar_feed_height},
                    {"sidebarLibraryHeight", u.sidebar_library_height},
                    {"sidebarFoldersHeight", u.sidebar_folders_height}};
  // Without an indent argument the text is compact, on one line. dump throws if a string is not
  // valid UTF-8.
  return document.dump();
}

}  // namespace kavri::bench
