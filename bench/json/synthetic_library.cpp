/*
 * Builds a complete state in memory from three counts, drawing ids, texts and times from one
 * seeded generator. Folders come first, then feeds that refer to them, then articles that refer to
 * feeds, and last the settings keyed by feed id, so each step needs the one before. The generator
 * is passed by reference through the helpers, so adding, removing or reordering a draw changes the
 * values drawn after it.
 */
#include "synthetic_library.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace kavri::bench {
namespace {

// Fixed digits 4 and a fill the version and variant places, and the shifts and masks keep each
// group to its width: b >> 52 leaves 12 bits, or three hex digits. The result is 36 characters and
// fits the buffer with its terminator.
std::string uuid(std::mt19937_64& random) {
  char buffer[40];
  const std::uint64_t a = random();
  const std::uint64_t b = random();
  std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-a%03x-%012llx",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xFFFF),
                static_cast<unsigned>(a & 0xFFF), static_cast<unsigned>(b >> 52),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return buffer;
}

// length is a minimum in bytes, not characters, and the last word is kept whole, so the result
// usually runs a little over. Zero gives an empty string. Quotes, tabs and slashes among the words
// exercise escaping when the text is written as JSON.
std::string words(std::mt19937_64& random, std::size_t length) {
  static const char* const kWords[] = {
      "feed", "reader", "новости", "обзор", "release", "update", "\"quoted\"", "city",
      "ночь", "engine", "market",  "a/b",   "tab\t",   "story",  "science",    "мир"};
  std::string out;
  while (out.size() < length) {
    if (!out.empty()) out += ' ';
    out += kWords[random() % std::size(kWords)];
  }
  return out;
}

// Days stop at 28 so that the date exists in every month.
std::string time_text(std::mt19937_64& random) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "2024-%02u-%02uT%02u:%02u:%02u.000Z",
                static_cast<unsigned>(random() % 12 + 1), static_cast<unsigned>(random() % 28 + 1),
                static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                static_cast<unsigned>(random() % 60));
  return buffer;
}

}  // namespace

store::PersistedState synthetic_library(std::size_t feed_count, std::size_t article_count,
                                        std::size_t large_bodies) {
  // The fixed seed lets repeated runs of one build measure the same data.
  std::mt19937_64 random(20240501);
  store::PersistedState state;
  // Folders and the per-feed settings grow with the feeds (40 folders and 200 entries for 10,000
  // feeds), so that libraries of different sizes are the same library scaled.
  const std::size_t folder_count = std::max<std::size_t>(1, feed_count / 250);
  // The count is at least 1, even for 200 feeds where 200 / 250 is 0, because the feeds below take
  // a remainder by the number of folders.
  for (std::size_t i = 0; i < folder_count; ++i) {
    state.folders.push_back({uuid(random), "Папка " + std::to_string(i),
                             static_cast<std::int64_t>(i), time_text(random)});
  }
  state.feeds.reserve(feed_count);
  for (std::size_t i = 0; i < feed_count; ++i) {
    store::Feed feed;
    feed.id = uuid(random);
    feed.name = words(random, 24);
    feed.url = "https://site" + std::to_string(i) + ".example.com/feed.xml";
    feed.site_url = "https://site" + std::to_string(i) + ".example.com/";
    // Every third feed has no folder. The others go round the folders: with 40 of them, feed 41
    // gets folder 1.
    feed.folder_id = i % 3 == 0 ? "" : state.folders[i % state.folders.size()].id;
    feed.icon = "rss";
    feed.color = "#3a7bd5";
    feed.favicon_url = feed.site_url + "favicon.ico";
    feed.use_favicon = i % 2 == 0;
    feed.status = "ok";
    feed.last_updated = time_text(random);
    feed.history_page = static_cast<std::int64_t>(i % 5);
    feed.subscribed = true;
    feed.etag = "W/\"" + std::to_string(random() % 100000) + "\"";
    feed.last_modified = "Wed, 01 May 2024 10:00:00 GMT";
    state.feeds.push_back(std::move(feed));
  }
  state.articles.reserve(article_count);
  // Generated once and copied into each large article, which keeps the setup cheap. It is drawn
  // even when large_bodies is 0.
  const std::string large = words(random, 20 * 1024);
  for (std::size_t i = 0; i < article_count; ++i) {
    // Articles are dealt to the feeds in turn, so at least one feed is required whenever
    // article_count is not zero.
    const store::Feed& feed = state.feeds[i % state.feeds.size()];
    store::Article article;
    article.id = feed.id + ":https://site.example.com/posts/" + std::to_string(i);
    article.feed_id = feed.id;
    article.title = words(random, 60);
    article.url = "https://site.example.com/posts/" + std::to_string(i) + "?utm=rss";
    article.published_at = time_text(random);
    article.excerpt = words(random, 180);
    article.image_url = i % 2 == 0 ? "https://cdn.example.com/i/" + std::to_string(i) + ".jpg" : "";
    // Only the first large_bodies articles get a body and reader fields; the rest keep the
    // record's defaults. A count above article_count simply covers them all.
    if (i < large_bodies) {
      article.content = "<p>" + large + "</p>\n";
      article.reader_html = "<article>" + large + "</article>";
      article.reader_title = article.title;
      article.reader_byline = "Автор";
      article.reader_site_name = "Example";
      article.reader_fetched_at = time_text(random);
    }
    article.read = i % 3 == 0;
    // Article 0 gets both marks, and the next to do so is 493, which is 17 * 29.
    if (i % 17 == 0) article.favorite_at = time_text(random);
    if (i % 29 == 0) article.read_later_at = time_text(random);
    state.articles.push_back(std::move(article));
  }
  state.theme = "dark";
  state.backup = {true, "/home/user/backups", time_text(random)};
  store::UiPreferences& ui = state.ui;
  ui.locale = "ru";
  ui.feed_density = "comfortable";
  ui.group_similar = true;
  ui.sources_pane_width = 235;
  ui.articles_pane_width = 430;
  ui.text_scale = 1.1;
  ui.light_scheme = "light-classic";
  ui.dark_scheme = "dark-terminal";
  // One feed in fifty gets settings: 10,000 feeds give 200 entries, and fewer than 50 give none.
  for (std::size_t i = 0; i < std::min(state.feeds.size(), feed_count / 50); ++i) {
    ui.source_website_dark_modes[state.feeds[i].id] = i % 2 == 0;
    ui.source_view_modes[state.feeds[i].id] = i % 3 == 0 ? "reader" : "site";
  }
  ui.cache_limit_mb = 1024;
  ui.hotkeys_enabled = true;
  ui.font_choice = "pt-mono";
  ui.system_font_family = "Consolas";
  ui.sidebar_feed_height = 128;
  ui.sidebar_library_height = 92;
  ui.sidebar_folders_height = 150;
  return state;
}

}  // namespace kavri::bench
