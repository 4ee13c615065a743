#include "state_store/library_write.h"

#include <unordered_set>

#include "json/json.h"
#include "sqlite/schema.h"
#include "sqlite/statement.h"
#include "state_store/library_statements.h"
#include "state_store/setting_values.h"

namespace kavri::store {
namespace {

using namespace sql;

struct Table {
  const char* select_ids;
  const char* delete_one;
};
constexpr Table kFolders = {"SELECT id FROM folders", "DELETE FROM folders WHERE id = ?1"};
constexpr Table kFeeds = {"SELECT id FROM feeds", "DELETE FROM feeds WHERE id = ?1"};
constexpr Table kArticles = {"SELECT id FROM articles", "DELETE FROM articles WHERE id = ?1"};

// The statements of one write, each prepared once and run once per record.
class Writers {
 public:
  static Result<Writers> prepare(sqlite::Connection& db) {
    KAVRI_TRY_ASSIGN(sqlite::Statement folder, sqlite::Statement::prepare(db, kFolderUpsert));
    KAVRI_TRY_ASSIGN(sqlite::Statement feed, sqlite::Statement::prepare(db, kFeedUpsert));
    KAVRI_TRY_ASSIGN(sqlite::Statement new_article,
                     sqlite::Statement::prepare(db, kArticleInsertNew));
    KAVRI_TRY_ASSIGN(sqlite::Statement article, sqlite::Statement::prepare(db, kArticleUpsert));
    KAVRI_TRY_ASSIGN(sqlite::Statement body, sqlite::Statement::prepare(db, kBodyUpsert));
    return Writers(db.handle(), std::move(folder), std::move(feed), std::move(new_article),
                   std::move(article), std::move(body));
  }

  Status folder(const Folder& f, std::int64_t position) {
    KAVRI_TRY(folder_.bind_text(1, f.id));
    KAVRI_TRY(folder_.bind_text(2, f.name));
    KAVRI_TRY(folder_.bind_int(3, position));
    KAVRI_TRY(folder_.bind_text(4, f.created_at));
    return folder_.run();
  }

  Status feed(const Feed& f) {
    sqlite::Statement& s = feed_;
    KAVRI_TRY(s.bind_text(1, f.id));
    KAVRI_TRY(s.bind_text(2, f.name));
    KAVRI_TRY(s.bind_text(3, f.url));
    KAVRI_TRY(s.bind_text(4, f.site_url));
    KAVRI_TRY(f.folder_id.empty() ? s.bind_null(5) : s.bind_text(5, f.folder_id));
    KAVRI_TRY(s.bind_text(6, f.icon));
    KAVRI_TRY(s.bind_text(7, f.color));
    KAVRI_TRY(s.bind_text(8, f.favicon_url));
    KAVRI_TRY(s.bind_flag(9, f.use_favicon));
    KAVRI_TRY(s.bind_text(10, f.status == "refreshing" ? std::string_view("ok") : f.status));
    KAVRI_TRY(s.bind_text(11, f.last_updated));
    KAVRI_TRY(s.bind_int(12, f.history_page < 1 ? 1 : f.history_page));
    KAVRI_TRY(s.bind_flag(13, f.history_exhausted));
    KAVRI_TRY(s.bind_flag(14, f.subscribed));
    KAVRI_TRY(s.bind_text(15, f.etag));
    KAVRI_TRY(s.bind_text(16, f.last_modified));
    return s.run();
  }

  // The upsert may write its row twice (the insert, then its update), so it checks the foreign
  // keys at the statement's end and keeps a statement journal of every page it touches to undo
  // them; an insert of one row looks for the feed's row before it writes and needs none, which
  // takes some 40% off a new row. That insert writes the same row, rowid and pages the upsert
  // would. A refresh's rows come in runs of new articles, read marks in runs of stored ones: while
  // the last row was new, the next is tried by the insert first, and one the insert leaves out
  // (stored already, or against any rule of the table) goes through the upsert, which writes or
  // refuses it as before; after a stored row the next goes to the upsert at once, so that a run of
  // stored rows costs no insert that fails.
  Status article(const Article& a) {
    if (last_was_new_) {
      KAVRI_TRY(bind_article(new_article_, a));
      KAVRI_TRY_ASSIGN(int inserted, new_article_.run_counting_rows());
      if (inserted > 0) return {};
    }
    // An upsert that inserted moves the connection's last inserted rowid; one that updated does
    // not.
    const std::int64_t rowid_before = sqlite3_last_insert_rowid(db_);
    KAVRI_TRY(bind_article(article_, a));
    KAVRI_TRY(article_.run());
    last_was_new_ = sqlite3_last_insert_rowid(db_) != rowid_before;
    return {};
  }

  Status body(std::string_view article_id, std::string_view content, std::string_view html,
              std::string_view title, std::string_view byline, std::string_view site_name,
              std::string_view fetched_at) {
    sqlite::Statement& s = body_;
    KAVRI_TRY(s.bind_text(1, article_id));
    KAVRI_TRY(s.bind_text(2, content));
    KAVRI_TRY(s.bind_text(3, html));
    KAVRI_TRY(s.bind_text(4, title));
    KAVRI_TRY(s.bind_text(5, byline));
    KAVRI_TRY(s.bind_text(6, site_name));
    KAVRI_TRY(s.bind_text(7, fetched_at));
    return s.run();
  }

 private:
  Writers(sqlite3* db, sqlite::Statement folder, sqlite::Statement feed,
          sqlite::Statement new_article, sqlite::Statement article, sqlite::Statement body)
      : db_(db),
        folder_(std::move(folder)),
        feed_(std::move(feed)),
        new_article_(std::move(new_article)),
        article_(std::move(article)),
        body_(std::move(body)) {}

  static Status bind_article(sqlite::Statement& s, const Article& a) {
    KAVRI_TRY(s.bind_text(1, a.id));
    KAVRI_TRY(s.bind_text(2, a.feed_id));
    KAVRI_TRY(s.bind_text(3, a.title));
    KAVRI_TRY(s.bind_text(4, a.url));
    KAVRI_TRY(s.bind_text(5, a.published_at));
    KAVRI_TRY(s.bind_text(6, a.excerpt));
    KAVRI_TRY(s.bind_text(7, a.image_url));
    KAVRI_TRY(s.bind_flag(8, a.read));
    KAVRI_TRY(s.bind_optional_text(9, a.favorite_at));
    KAVRI_TRY(s.bind_optional_text(10, a.read_later_at));
    return {};
  }

  sqlite3* db_;
  bool last_was_new_ = true;
  sqlite::Statement folder_;
  sqlite::Statement feed_;
  sqlite::Statement new_article_;
  sqlite::Statement article_;
  sqlite::Statement body_;
};

template <typename Ids>
Status delete_each(sqlite::Connection& db, const Table& table, const Ids& ids) {
  KAVRI_TRY_ASSIGN(sqlite::Statement remove, sqlite::Statement::prepare(db, table.delete_one));
  for (const auto& id : ids) {
    KAVRI_TRY(remove.bind_text(1, id));
    KAVRI_TRY(remove.run());
  }
  return {};
}

// Deletes every stored row of TABLE whose id KEEP does not hold (compared byte for byte).
Status delete_missing(sqlite::Connection& db, const Table& table,
                      const std::unordered_set<std::string_view>& keep) {
  std::vector<std::string> gone;
  {
    KAVRI_TRY_ASSIGN(sqlite::Statement select, sqlite::Statement::prepare(db, table.select_ids));
    while (true) {
      KAVRI_TRY_ASSIGN(bool row, select.step());
      if (!row) break;
      KAVRI_TRY_ASSIGN(std::string id, select.text(0));
      if (keep.count(id) == 0) gone.push_back(std::move(id));
    }
  }
  return delete_each(db, table, gone);
}

template <typename Records>
std::unordered_set<std::string_view> ids_of(const Records& records) {
  std::unordered_set<std::string_view> ids;
  ids.reserve(records.size());
  for (const auto& record : records) ids.insert(record.id);
  return ids;
}

Status write_theme(sqlite::Connection& db, const std::optional<std::string>& theme) {
  if (theme.has_value()) return upsert_setting(db, "theme", *theme);
  return db.execute(kDeleteTheme);
}

template <typename Kind, typename Map>
std::string compact(const Map& map) {
  std::string out;
  json::Writer writer(out);
  Kind::write(writer, map);
  return out;
}

}  // namespace

MapTexts map_texts(const UiPreferences& ui) {
  using json::kind::FlagMap;
  using json::kind::TextMap;
  return MapTexts{compact<FlagMap>(ui.source_website_dark_modes),
                  compact<FlagMap>(ui.source_website_audio_modes),
                  compact<FlagMap>(ui.source_website_mobile_modes),
                  compact<FlagMap>(ui.source_website_ad_block_modes),
                  compact<TextMap>(ui.source_view_modes)};
}

Status write_settings(sqlite::Connection& db, const BackupSettings& backup, const UiPreferences& ui,
                      const MapTexts& maps) {
  const std::pair<const char*, std::string> values[] = {
      {"locale", ui.locale},
      {"starter_catalog_seen", flag_setting_text(ui.starter_catalog_seen)},
      {"automatic_backup", flag_setting_text(backup.automatic)},
      {"backup_directory", backup.directory},
      {"last_backup_at", backup.last_backup_at.value_or(std::string())},
      {"compact_view", ui.feed_density == "comfortable" ? "0" : "1"},
      {"feed_density", ui.feed_density},
      {"group_similar", flag_setting_text(ui.group_similar)},
      {"refresh_feeds_on_startup", flag_setting_text(ui.refresh_feeds_on_startup)},
      {"periodic_refresh_enabled", flag_setting_text(ui.periodic_refresh_enabled)},
      {"refresh_interval_minutes", integer_setting_text(ui.refresh_interval_minutes)},
      {"sources_pane_width", integer_setting_text(ui.sources_pane_width)},
      {"articles_pane_width", integer_setting_text(ui.articles_pane_width)},
      {"text_scale", number_setting_text(ui.text_scale)},
      {"light_scheme", ui.light_scheme},
      {"dark_scheme", ui.dark_scheme},
      {"ad_block_enabled", flag_setting_text(ui.ad_block_enabled)},
      {"darken_websites", flag_setting_text(ui.darken_websites)},
      {"source_website_dark_modes", maps.dark_modes},
      {"source_website_audio_modes", maps.audio_modes},
      {"source_website_mobile_modes", maps.mobile_modes},
      {"source_website_ad_block_modes", maps.ad_block_modes},
      {"remember_source_view_modes", flag_setting_text(ui.remember_source_view_modes)},
      {"source_view_modes", maps.view_modes},
      {"cache_limit_mb", integer_setting_text(ui.cache_limit_mb)},
      {"hotkeys_enabled", flag_setting_text(ui.hotkeys_enabled)},
      {"font_choice", ui.font_choice},
      {"system_font_family", ui.system_font_family},
      {"sidebar_feed_height", integer_setting_text(ui.sidebar_feed_height)},
      {"sidebar_library_height", integer_setting_text(ui.sidebar_library_height)},
      {"sidebar_folders_height", integer_setting_text(ui.sidebar_folders_height)},
  };
  KAVRI_TRY_ASSIGN(sqlite::Statement upsert, sqlite::Statement::prepare(db, kSettingUpsert));
  for (const auto& [key, value] : values) {
    KAVRI_TRY(upsert.bind_text(1, key));
    KAVRI_TRY(upsert.bind_text(2, value));
    KAVRI_TRY(upsert.run());
  }
  return {};
}

Status write_full_state(sqlite::Connection& db, const PersistedState& state, const MapTexts& maps) {
  KAVRI_TRY(init_schema(db));
  // Folders go first, so that a folder replaced by a new one of the same name frees the name.
  KAVRI_TRY(delete_missing(db, kFolders, ids_of(state.folders)));
  KAVRI_TRY_ASSIGN(Writers writers, Writers::prepare(db));
  std::int64_t position = 0;
  for (const Folder& folder : state.folders) KAVRI_TRY(writers.folder(folder, position++));
  for (const Feed& feed : state.feeds) KAVRI_TRY(writers.feed(feed));
  for (const Article& a : state.articles) {
    KAVRI_TRY(writers.article(a));
    KAVRI_TRY(writers.body(a.id, a.content, a.reader_html, a.reader_title, a.reader_byline,
                           a.reader_site_name, a.reader_fetched_at));
  }
  // Articles and feeds go after the upserts: an article moved to another feed is rewritten
  // first and not deleted with its old feed.
  KAVRI_TRY(delete_missing(db, kArticles, ids_of(state.articles)));
  KAVRI_TRY(delete_missing(db, kFeeds, ids_of(state.feeds)));
  KAVRI_TRY(write_theme(db, state.theme));
  return write_settings(db, state.backup, state.ui, maps);
}

Status apply_state_changes(sqlite::Connection& db, const PersistedChanges& changes,
                           const MapTexts& maps) {
  KAVRI_TRY(init_schema(db));
  KAVRI_TRY(delete_each(db, kArticles, changes.delete_article_ids));
  KAVRI_TRY(delete_each(db, kFeeds, changes.delete_feed_ids));
  KAVRI_TRY(delete_each(db, kFolders, changes.delete_folder_ids));
  KAVRI_TRY_ASSIGN(Writers writers, Writers::prepare(db));
  for (const Folder& folder : changes.upsert_folders) {
    KAVRI_TRY(writers.folder(folder, folder.position));
  }
  for (const Feed& feed : changes.upsert_feeds) KAVRI_TRY(writers.feed(feed));
  for (const Article& article : changes.upsert_articles) KAVRI_TRY(writers.article(article));
  for (const ArticleBodyChange& b : changes.upsert_article_bodies) {
    KAVRI_TRY(writers.body(b.article_id, b.content, b.reader_html, b.reader_title, b.reader_byline,
                           b.reader_site_name, b.reader_fetched_at));
  }
  KAVRI_TRY(write_theme(db, changes.theme));
  return write_settings(db, changes.backup, changes.ui, maps);
}

}  // namespace kavri::store
