/*
 * Turns the rows of the library's SQLite tables into records or text views, and the settings map
 * into typed preferences. A reader is made by its bind step, which looks the columns up by name
 * once for a prepared statement; its read methods then use the kept indexes row after row. An
 * article's body comes either from the same row, when the reader was bound with bodies, or from a
 * map filled beforehand. Row reads pass the statement's errors on, while the settings decoders
 * return plain values, with an empty map or an absent value where a stored text cannot be used.
 */
#include "state_store/library_rows.h"

#include <algorithm>

#include "json/json.h"

namespace kavri::store {
namespace {

// N is deduced from both arrays, so a list of names and an index array of different lengths do not
// compile. The first failing lookup ends the bind.
template <std::size_t N>
Status bind_columns(const sqlite::Statement& statement, const char* const (&names)[N],
                    int (&columns)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    KAVRI_TRY_ASSIGN(columns[i], statement.column_index(names[i]));
  }
  return {};
}

Status read_text(const sqlite::Statement& row, int column, std::string& out) {
  return row.text_into(column, out);
}

// NULL makes OUT absent, while an empty text stays a present, empty value.
Status read_optional_text(const sqlite::Statement& row, int column,
                          std::optional<std::string>& out) {
  if (row.storage_class(column) == SQLITE_NULL) {
    out.reset();
    return {};
  }
  // Only an absent value is made anew: a string already there is filled again and can keep its
  // room from the row before.
  if (!out.has_value()) out.emplace();
  return row.text_into(column, *out);
}

// A missing key, text that does not parse, a value that is not an object and a failed decode all
// give an empty map, so one bad setting does not stop a load.
template <typename Map, typename Kind>
Map get_map(const SettingsMap& settings, std::string_view key) {
  auto found = settings.find(std::string(key));
  auto parsed = json::parse_value(found == settings.end() ? std::string_view() : found->second);
  if (!parsed.ok() || !parsed->is_object()) return Map();
  auto map = json::decode_value<Kind>(parsed.value());
  return map.ok() ? std::move(map).value() : Map();
}

// The position of a name here is the index FeedRowReader::read uses: c[4] is folder_id, c[12] is
// history_exhausted. Moving a name means changing that method too.
constexpr const char* kFeedColumns[16] = {"id",
                                          "name",
                                          "url",
                                          "site_url",
                                          "folder_id",
                                          "icon",
                                          "color",
                                          "favicon_url",
                                          "use_favicon",
                                          "status",
                                          "last_updated",
                                          "history_page",
                                          "history_exhausted",
                                          "subscribed",
                                          "etag",
                                          "last_modified"};
// article_id must stay first: bind_with_bodies skips entry 0 and places the other six by position.
constexpr const char* kBodyColumns[7] = {"article_id",       "content",       "reader_html",
                                         "reader_title",     "reader_byline", "reader_site_name",
                                         "reader_fetched_at"};
// Entries 0 to 6 are texts, 7 is a flag, and 8 and 9 may be NULL; both article read methods rely
// on these positions.
constexpr const char* kArticleColumns[10] = {"id",           "feed_id",      "title",     "url",
                                             "published_at", "excerpt",      "image_url", "is_read",
                                             "favorite_at",  "read_later_at"};

}  // namespace

// Columns are found by name, so their order in the SELECT does not matter, but all four must be in
// it.
Result<FolderRowReader> FolderRowReader::bind(const sqlite::Statement& statement) {
  FolderRowReader reader;
  KAVRI_TRY_ASSIGN(reader.id_, statement.column_index("id"));
  KAVRI_TRY_ASSIGN(reader.name_, statement.column_index("name"));
  KAVRI_TRY_ASSIGN(reader.position_, statement.column_index("position"));
  KAVRI_TRY_ASSIGN(reader.created_at_, statement.column_index("created_at"));
  return reader;
}

Status FolderRowReader::read(const sqlite::Statement& row, Folder& out) const {
  KAVRI_TRY(read_text(row, id_, out.id));
  KAVRI_TRY(read_text(row, name_, out.name));
  KAVRI_TRY_ASSIGN(out.position, row.integer(position_));
  return read_text(row, created_at_, out.created_at);
}

Result<FeedRowReader> FeedRowReader::bind(const sqlite::Statement& statement) {
  FeedRowReader reader;
  KAVRI_TRY(bind_columns(statement, kFeedColumns, reader.columns_));
  return reader;
}

Status FeedRowReader::read(const sqlite::Statement& row, Feed& out) const {
  const int* c = columns_;
  KAVRI_TRY(read_text(row, c[0], out.id));
  KAVRI_TRY(read_text(row, c[1], out.name));
  KAVRI_TRY(read_text(row, c[2], out.url));
  KAVRI_TRY(read_text(row, c[3], out.site_url));
  // A NULL folder is read as an empty folder id, so the record itself does not tell the two apart.
  KAVRI_TRY_ASSIGN(std::optional<std::string> folder, row.optional_text(c[4]));
  out.folder_id = folder.has_value() ? std::move(*folder) : std::string();
  KAVRI_TRY(read_text(row, c[5], out.icon));
  KAVRI_TRY(read_text(row, c[6], out.color));
  KAVRI_TRY(read_text(row, c[7], out.favicon_url));
  KAVRI_TRY_ASSIGN(out.use_favicon, row.flag(c[8]));
  KAVRI_TRY(read_text(row, c[9], out.status));
  // A row stored in the middle of a refresh is loaded as "ok"; other statuses pass unchanged.
  if (out.status == "refreshing") out.status = "ok";
  KAVRI_TRY(read_text(row, c[10], out.last_updated));
  KAVRI_TRY_ASSIGN(out.history_page, row.integer(c[11]));
  KAVRI_TRY_ASSIGN(out.history_exhausted, row.flag(c[12]));
  KAVRI_TRY_ASSIGN(out.subscribed, row.flag(c[13]));
  KAVRI_TRY(read_text(row, c[14], out.etag));
  return read_text(row, c[15], out.last_modified);
}

Result<BodyRowReader> BodyRowReader::bind(const sqlite::Statement& statement) {
  BodyRowReader reader;
  KAVRI_TRY(bind_columns(statement, kBodyColumns, reader.columns_));
  return reader;
}

Status BodyRowReader::read(const sqlite::Statement& row, ArticleBodyChange& out) const {
  const int* c = columns_;
  KAVRI_TRY(read_text(row, c[0], out.article_id));
  KAVRI_TRY(read_text(row, c[1], out.content));
  KAVRI_TRY(read_text(row, c[2], out.reader_html));
  KAVRI_TRY(read_text(row, c[3], out.reader_title));
  KAVRI_TRY(read_text(row, c[4], out.reader_byline));
  KAVRI_TRY(read_text(row, c[5], out.reader_site_name));
  return read_text(row, c[6], out.reader_fetched_at);
}

// Binds the article's own ten columns through a local array, since bind_columns needs equal
// lengths and columns_ also has room for the body. The body's slots get -1, the mark by which the
// read methods know that the row carries no body.
Result<ArticleRowReader> ArticleRowReader::bind(const sqlite::Statement& statement) {
  ArticleRowReader reader;
  int row_columns[10];
  KAVRI_TRY(bind_columns(statement, kArticleColumns, row_columns));
  std::copy(std::begin(row_columns), std::end(row_columns), reader.columns_);
  std::fill(std::begin(reader.columns_) + 10, std::end(reader.columns_), -1);
  return reader;
}

Result<ArticleRowReader> ArticleRowReader::bind_with_bodies(const sqlite::Statement& statement) {
  KAVRI_TRY_ASSIGN(ArticleRowReader reader, bind(statement));
  // The body's id is the article's own; its six texts follow the article's columns.
  for (int i = 1; i < 7; ++i) {
    // Content (i = 1) goes to slot 10, reader_html (i = 2) to slot 11 and reader_fetched_at (i =
    // 6) to slot 15, over the -1 that bind left there.
    KAVRI_TRY_ASSIGN(reader.columns_[9 + i], statement.column_index(kBodyColumns[i]));
  }
  return reader;
}

// Needs a reader made by bind_with_bodies, as slot 11 is -1 otherwise. read_but_copy, called first
// for the same row, makes that check.
Result<std::string_view> ArticleRowReader::reader_copy(const sqlite::Statement& row) const {
  return row.text_view(columns_[11]);
}

// OUT may be the same record for every row, so each field must be assigned or cleared here; one
// left out would show the previous article's value.
Status ArticleRowReader::read_but_copy(const sqlite::Statement& row, Article& out) const {
  const int* c = columns_;
  // Testing one slot is enough: bind_with_bodies either fills all six or fails.
  if (c[10] < 0)
    return make_error("an article's body is read from its row only when bound with it");
  KAVRI_TRY(read_text(row, c[0], out.id));
  KAVRI_TRY(read_text(row, c[1], out.feed_id));
  KAVRI_TRY(read_text(row, c[2], out.title));
  KAVRI_TRY(read_text(row, c[3], out.url));
  KAVRI_TRY(read_text(row, c[4], out.published_at));
  KAVRI_TRY(read_text(row, c[5], out.excerpt));
  KAVRI_TRY(read_text(row, c[6], out.image_url));
  KAVRI_TRY_ASSIGN(out.read, row.flag(c[7]));
  KAVRI_TRY(read_optional_text(row, c[8], out.favorite_at));
  KAVRI_TRY(read_optional_text(row, c[9], out.read_later_at));
  // The body's columns stand in the same row (NULL when the article has none).
  KAVRI_TRY(read_text(row, c[10], out.content));
  // The reader copy is not copied into the record; the caller takes it from reader_copy as a view.
  out.reader_html.clear();
  KAVRI_TRY(read_text(row, c[12], out.reader_title));
  KAVRI_TRY(read_text(row, c[13], out.reader_byline));
  KAVRI_TRY(read_text(row, c[14], out.reader_site_name));
  return read_text(row, c[15], out.reader_fetched_at);
}

// Fills OUT with views, not copies: they point into the current row or into BODIES, so the caller
// must copy them before the next step and before BODIES changes. LoadedLibrary matches texts to
// JSON keys by position alone, so two swapped slots would put texts under the wrong keys, and its
// final size check would not notice.
Status ArticleRowReader::read_texts(const sqlite::Statement& row, const BodyMap& bodies,
                                    ArticleRowTexts& out) const {
  const int* c = columns_;
  std::string_view* texts = out.texts;
  // The record's order: the article's first six texts, its content, its image, the reader copy.
  constexpr int kArticleTexts[] = {0, 1, 2, 3, 4, 5, -1, 6};
  for (int i = 0; i < 8; ++i) {
    // Slot 6 is the content, filled further down from the row or the map. That shifts the image:
    // slot 7 takes column 6.
    if (kArticleTexts[i] < 0) continue;
    KAVRI_TRY_ASSIGN(texts[i], row.text_view(c[kArticleTexts[i]]));
  }
  KAVRI_TRY_ASSIGN(out.read, row.flag(c[7]));
  for (auto [column, optional] : {std::pair{c[8], &out.favorite_at}, {c[9], &out.read_later_at}}) {
    if (row.storage_class(column) == SQLITE_NULL) {
      // OUT is reused between rows, so an absent value must be reset, or the article would inherit
      // the previous one's mark and be written with the wrong JSON shape.
      optional->reset();
    } else {
      KAVRI_TRY_ASSIGN(*optional, row.text_view(column));
    }
  }
  // With the body in the row, the map is not looked at.
  if (columns_[10] >= 0) {
    KAVRI_TRY_ASSIGN(texts[6], row.text_view(c[10]));
    for (int i = 0; i < 5; ++i) {
      // Slots 8 to 12 take columns 11 to 15: reader_html goes from 11 to 8, reader_fetched_at from
      // 15 to 12.
      KAVRI_TRY_ASSIGN(texts[8 + i], row.text_view(c[11 + i]));
    }
    return {};
  }
  // texts[0] is the article's id, set by the loop above. An empty map skips the lookup.
  auto body = bodies.empty() ? bodies.end() : bodies.find(texts[0]);
  if (body == bodies.end()) {
    // An article without a kept body gets empty texts; otherwise these slots would still hold the
    // previous article's views.
    texts[6] = {};
    for (int i = 8; i < ArticleRowTexts::kTexts; ++i) texts[i] = {};
    return {};
  }
  const ArticleBodyChange& b = body->second;
  texts[6] = b.content;
  texts[8] = b.reader_html;
  texts[9] = b.reader_title;
  texts[10] = b.reader_byline;
  texts[11] = b.reader_site_name;
  texts[12] = b.reader_fetched_at;
  return {};
}

FlagMap get_flag_map(const SettingsMap& settings, std::string_view key) {
  return get_map<FlagMap, json::kind::FlagMap>(settings, key);
}

TextMap get_text_map(const SettingsMap& settings, std::string_view key) {
  return get_map<TextMap, json::kind::TextMap>(settings, key);
}

// Anything but the two themes check_change_set accepts counts as no theme chosen.
std::optional<std::string> decode_theme(const SettingsMap& settings) {
  auto found = settings.find("theme");
  if (found == settings.end()) return std::nullopt;
  if (found->second == "dark" || found->second == "light") return found->second;
  return std::nullopt;
}

BackupSettings decode_backup_settings(const SettingsMap& s) {
  BackupSettings backup;
  backup.automatic = get_bool(s, "automatic_backup", false);
  backup.directory = get_text(s, "backup_directory");
  std::string last = get_text(s, "last_backup_at");
  // An empty text means no backup time, so the field stays absent instead of holding an empty
  // string.
  if (!last.empty()) backup.last_backup_at = std::move(last);
  return backup;
}

// A key not read here leaves its field at the record's own default, so a new preference needs a
// line in this function. The third arguments are the fallbacks for flags and numbers.
UiPreferences decode_ui_preferences(const SettingsMap& s) {
  UiPreferences ui;
  ui.locale = get_text(s, "locale");
  ui.starter_catalog_seen = get_bool(s, "starter_catalog_seen", false);
  ui.feed_density = get_text(s, "feed_density");
  ui.group_similar = get_bool(s, "group_similar", true);
  ui.refresh_feeds_on_startup = get_bool(s, "refresh_feeds_on_startup", true);
  ui.periodic_refresh_enabled = get_bool(s, "periodic_refresh_enabled", true);
  // The fallback must be one of 15, 30, 60 or 120: check_change_set refuses a change set with
  // another interval.
  ui.refresh_interval_minutes = get_int(s, "refresh_interval_minutes", 30);
  ui.sources_pane_width = get_int(s, "sources_pane_width", 235);
  ui.articles_pane_width = get_int(s, "articles_pane_width", 430);
  ui.text_scale = get_float(s, "text_scale", 1.0);
  ui.light_scheme = get_text(s, "light_scheme");
  ui.dark_scheme = get_text(s, "dark_scheme");
  ui.ad_block_enabled = get_bool(s, "ad_block_enabled", true);
  ui.darken_websites = get_bool(s, "darken_websites", true);
  // The maps go through get_map, so a damaged one is read as empty and the other preferences still
  // load.
  ui.source_website_dark_modes = get_flag_map(s, "source_website_dark_modes");
  ui.source_website_audio_modes = get_flag_map(s, "source_website_audio_modes");
  ui.source_website_mobile_modes = get_flag_map(s, "source_website_mobile_modes");
  ui.source_website_ad_block_modes = get_flag_map(s, "source_website_ad_block_modes");
  ui.remember_source_view_modes = get_bool(s, "remember_source_view_modes", true);
  ui.source_view_modes = get_text_map(s, "source_view_modes");
  ui.cache_limit_mb = get_int(s, "cache_limit_mb", 1024);
  ui.hotkeys_enabled = get_bool(s, "hotkeys_enabled", true);
  ui.font_choice = get_text(s, "font_choice");
  ui.system_font_family = get_text(s, "system_font_family");
  ui.sidebar_feed_height = get_int(s, "sidebar_feed_height", 128);
  ui.sidebar_library_height = get_int(s, "sidebar_library_height", 92);
  ui.sidebar_folders_height = get_int(s, "sidebar_folders_height", 150);
  return ui;
}

}  // namespace kavri::store
