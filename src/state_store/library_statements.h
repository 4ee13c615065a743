// The SQL texts of the library's load and writes, shared with the benchmark that measures the
// same statements through the bare SQLite API. Every value is a parameter; no text here is ever
// built from input.
#pragma once

namespace kavri::store::sql {

// The load, one statement per table.
inline constexpr const char* kLoadSettings = "SELECT key, value FROM settings";
inline constexpr const char* kLoadFolders =
    "SELECT id, name, position, created_at FROM folders ORDER BY position, rowid";
inline constexpr const char* kLoadFeeds =
    "SELECT id, name, url, site_url, folder_id, icon, color, favicon_url, use_favicon, status, "
    "last_updated, history_page, history_exhausted, subscribed, etag, last_modified FROM feeds "
    "ORDER BY rowid";
inline constexpr const char* kLoadNewestBodies =
    "SELECT b.article_id, b.content, b.reader_html, b.reader_title, b.reader_byline, "
    "b.reader_site_name, b.reader_fetched_at FROM article_bodies b JOIN articles a ON a.id = "
    "b.article_id ORDER BY a.published_at DESC LIMIT 50";
inline constexpr const char* kLoadArticles =
    "SELECT id, feed_id, title, url, published_at, excerpt, image_url, is_read, favorite_at, "
    "read_later_at FROM articles ORDER BY published_at DESC";

inline constexpr const char* kCountArticles = "SELECT COUNT(*) FROM articles";
// The database's size, which bounds the size of the texts a load copies.
inline constexpr const char* kPageCount = "PRAGMA page_count";
inline constexpr const char* kPageSize = "PRAGMA page_size";

// Every article with its body, when the load carries all bodies: each body is read in its
// article's row, so no body waits in memory for its article.
inline constexpr const char* kLoadArticlesWithBodies =
    "SELECT a.id, a.feed_id, a.title, a.url, a.published_at, a.excerpt, a.image_url, a.is_read, "
    "a.favorite_at, a.read_later_at, b.content, b.reader_html, b.reader_title, b.reader_byline, "
    "b.reader_site_name, b.reader_fetched_at FROM articles a LEFT JOIN article_bodies b ON "
    "b.article_id = a.id ORDER BY a.published_at DESC";

// The writes.
inline constexpr const char* kFolderUpsert =
    "INSERT INTO folders (id, name, position, created_at)\n"
    "  VALUES (?1, ?2, ?3, ?4)\n"
    "  ON CONFLICT(id) DO UPDATE SET\n"
    "    name = excluded.name,\n"
    "    position = excluded.position,\n"
    "    created_at = excluded.created_at";

inline constexpr const char* kFeedUpsert =
    "INSERT INTO feeds\n"
    "  (id, name, url, site_url, folder_id, icon, color, favicon_url, use_favicon,\n"
    "   status, last_updated, history_page, history_exhausted, subscribed, etag,\n"
    "   last_modified)\n"
    "  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14,\n"
    "   ?15, ?16)\n"
    "  ON CONFLICT(id) DO UPDATE SET\n"
    "    name = excluded.name,\n"
    "    url = excluded.url,\n"
    "    site_url = excluded.site_url,\n"
    "    folder_id = excluded.folder_id,\n"
    "    icon = excluded.icon,\n"
    "    color = excluded.color,\n"
    "    favicon_url = excluded.favicon_url,\n"
    "    use_favicon = excluded.use_favicon,\n"
    "    status = excluded.status,\n"
    "    last_updated = excluded.last_updated,\n"
    "    history_page = excluded.history_page,\n"
    "    history_exhausted = excluded.history_exhausted,\n"
    "    subscribed = excluded.subscribed,\n"
    "    etag = excluded.etag,\n"
    "    last_modified = excluded.last_modified";

inline constexpr const char* kArticleUpsert =
    "INSERT INTO articles\n"
    "  (id, feed_id, title, url, published_at, excerpt, image_url, content,\n"
    "   is_read, favorite_at, read_later_at)\n"
    "  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '', ?8, ?9, ?10)\n"
    "  ON CONFLICT(id) DO UPDATE SET\n"
    "    feed_id = excluded.feed_id,\n"
    "    title = excluded.title,\n"
    "    url = excluded.url,\n"
    "    published_at = excluded.published_at,\n"
    "    excerpt = excluded.excerpt,\n"
    "    image_url = excluded.image_url,\n"
    "    is_read = excluded.is_read,\n"
    "    favorite_at = excluded.favorite_at,\n"
    "    read_later_at = excluded.read_later_at";

// The row of an article not stored yet, as kArticleUpsert writes it; a stored one is left as it is.
inline constexpr const char* kArticleInsertNew =
    "INSERT OR IGNORE INTO articles\n"
    "  (id, feed_id, title, url, published_at, excerpt, image_url, content,\n"
    "   is_read, favorite_at, read_later_at)\n"
    "  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '', ?8, ?9, ?10)";

inline constexpr const char* kBodyUpsert =
    "INSERT INTO article_bodies\n"
    "  (article_id, content, reader_html, reader_title, reader_byline,\n"
    "   reader_site_name, reader_fetched_at)\n"
    "  VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)\n"
    "  ON CONFLICT(article_id) DO UPDATE SET\n"
    "    content = excluded.content,\n"
    "    reader_html = excluded.reader_html,\n"
    "    reader_title = excluded.reader_title,\n"
    "    reader_byline = excluded.reader_byline,\n"
    "    reader_site_name = excluded.reader_site_name,\n"
    "    reader_fetched_at = excluded.reader_fetched_at";

inline constexpr const char* kSettingUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";
inline constexpr const char* kDeleteTheme = "DELETE FROM settings WHERE key = 'theme'";

}  // namespace kavri::store::sql
