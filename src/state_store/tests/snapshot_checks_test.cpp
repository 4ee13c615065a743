/*
 * Checks the validation of a whole state and the id set that finds repeated ids. Each row of the
 * main table starts from a fresh valid_state, applies its own change, and compares the message of
 * the first failing check with the expected one, or with "ok" when the state passes. Rows that
 * plant two faults at once fix the order of the checks, so reordering them changes the results
 * here. The remaining tests use require_unique_nonempty and IdSet directly, the latter side by
 * side with a std::set as the reference.
 */
#include "state_store/snapshot_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace kavri::store {
namespace {

Folder folder(std::string id, std::string name, std::int64_t position = 0) {
  return Folder{std::move(id), std::move(name), position, "2024-01-01T00:00:00Z"};
}

// With the default folder_id the feed is in no folder and needs none in the state; a non-empty one
// has to match a folder's id exactly.
Feed feed(std::string id, std::string folder_id = "") {
  Feed f;
  f.id = std::move(id);
  f.name = "Feed";
  f.url = "https://example.com/rss";
  f.last_updated = "2024-01-01T00:00:00Z";
  f.folder_id = std::move(folder_id);
  return f;
}

Article article(std::string id, std::string feed_id) {
  Article a;
  a.id = std::move(id);
  a.feed_id = std::move(feed_id);
  a.title = "Title";
  a.url = "https://example.com/a";
  a.published_at = "2024-01-01T00:00:00Z";
  return a;
}

// The lists are empty, but the ui texts need supported values, as an empty locale is refused.
// Fields not set here, such as refresh_interval_minutes, keep the record's initial values, and
// those have to pass as well for the first row to give "ok".
PersistedState valid_state() {
  PersistedState state;
  state.ui.locale = "ru";
  state.ui.feed_density = "comfortable";
  state.ui.text_scale = 1.0;
  state.ui.font_choice = "pt-mono";
  return state;
}

std::string check(const PersistedState& state) {
  const Status status = validate_state_snapshot(state);
  return status.ok() ? "ok" : status.error().message;
}

struct Case {
  const char* what;
  std::function<void(PersistedState&)> change;
  std::string message;
};

TEST(SnapshotChecks, ReportTheFirstFailingCheckInOrder) {
  // The two UTF-8 bytes of the no-break space, which the checks count as white space.
  const std::string nbsp = "\xC2\xA0";
  const Case cases[] = {
      {"an empty library", [](PersistedState&) {}, "ok"},
      {"ids that differ in white space are two ids",
       [](PersistedState& s) {
         // Ids are compared untrimmed, though a blank one is refused: "x" and "x " coexist, and
         // the feed refers to the second.
         s.folders = {folder("x", "A"), folder("x ", "B")};
         s.feeds = {feed("f", "x ")};
       },
       "ok"},
      {"a blank folder id", [](PersistedState& s) { s.folders = {folder(" \t", "A")}; },
       "folder id must not be empty"},
      {"a repeated folder id",
       [](PersistedState& s) {
         s.folders = {folder("a", "A"), folder("a", "B")};
       },
       "duplicate folder id: a"},
      {"a blank folder name", [nbsp](PersistedState& s) { s.folders = {folder("a", nbsp)}; },
       "folder name must not be empty"},
      {"a blank creation time",
       [](PersistedState& s) {
         s.folders = {folder("a", "A")};
         s.folders[0].created_at = "\xE3\x80\x80";
       },
       "folder creation time must not be empty"},
      {"position 0 passes", [](PersistedState& s) { s.folders = {folder("a", "A", 0)}; }, "ok"},
      {"a negative position", [](PersistedState& s) { s.folders = {folder("a", "A", -1)}; },
       "invalid folder position for a"},
      {"the name before the position",
       [](PersistedState& s) { s.folders = {folder("a", " ", -1)}; },
       "folder name must not be empty"},
      {"names equal after trimming and lower-casing",
       [](PersistedState& s) {
         // Both names become "news" for the comparison. The message quotes the second one as
         // stored, so its leading space follows the space after the colon.
         s.folders = {folder("a", "News"), folder("b", " news")};
       },
       "duplicate folder name:  news"},
      {"Cyrillic names differing in case",
       [](PersistedState& s) {
         // The letters take two bytes each in UTF-8, so lower-casing that knows ASCII alone would
         // let this pair through.
         s.folders = {folder("a", "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8"),
                      folder("b", "\xD0\x9D\xD0\x9E\xD0\x92\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x98")};
       },
       "duplicate folder name: \xD0\x9D\xD0\x9E\xD0\x92\xD0\x9E\xD0\xA1\xD0\xA2\xD0\x98"},
      {"full-width names differing in case",
       [](PersistedState& s) {
         s.folders = {folder("a", "\xEF\xBC\xA1\xEF\xBC\xA2"),
                      folder("b", "\xEF\xBD\x81\xEF\xBD\x82")};
       },
       "duplicate folder name: \xEF\xBD\x81\xEF\xBD\x82"},
      {"a final capital sigma meets the final small sigma",
       [](PersistedState& s) {
         // Capital sigma has two small forms. Lower-casing letter by letter gives the one used
         // inside a word, which differs from the ending of the second name, so the two names meet
         // only if the word's end is taken into account or both small forms are held equal.
         s.folders = {folder("a", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"),
                      folder("b", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82")};
       },
       "duplicate folder name: \xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
      {"a folder fault hides a later feed fault",
       [](PersistedState& s) {
         // Folders are checked before feeds, so position -5 is reported and the repeated feed id
         // is not reached.
         s.folders = {folder("a", "A", -5)};
         s.feeds = {feed("f"), feed("f")};
       },
       "invalid folder position for a"},
      {"a repeated feed id",
       [](PersistedState& s) {
         s.feeds = {feed("f"), feed("f")};
       },
       "duplicate feed id: f"},
      {"a blank feed id", [](PersistedState& s) { s.feeds = {feed("")}; },
       "feed id must not be empty"},
      {"a blank feed name",
       [](PersistedState& s) {
         s.feeds = {feed("f")};
         s.feeds[0].name = "";
       },
       "feed name must not be empty"},
      {"a blank feed URL",
       [](PersistedState& s) {
         s.feeds = {feed("f")};
         s.feeds[0].url = "\n";
       },
       "feed URL must not be empty"},
      {"a blank feed update time",
       [](PersistedState& s) {
         s.feeds = {feed("f")};
         s.feeds[0].last_updated = " ";
       },
       "feed update time must not be empty"},
      {"an empty folder id means no folder", [](PersistedState& s) { s.feeds = {feed("f", "")}; },
       "ok"},
      {"a folder id of one space names no folder",
       [](PersistedState& s) { s.feeds = {feed("f", " ")}; }, "feed f references unknown folder  "},
      {"a reference to the last folder",
       [](PersistedState& s) {
         s.feeds = {feed("f", "z")};
         s.folders = {folder("a", "A"), folder("z", "Z")};
       },
       "ok"},
      {"an article of an unknown feed",
       [](PersistedState& s) {
         s.feeds = {feed("f")};
         s.articles = {article("f:1", " f")};
       },
       "article f:1 references unknown feed  f"},
      {"a repeated article id",
       [](PersistedState& s) {
         s.feeds = {feed("f")};
         s.articles = {article("f:1", "f"), article("f:1", "f")};
       },
       "duplicate article id: f:1"},
      {"a blank article feed id", [](PersistedState& s) { s.articles = {article("a", "  ")}; },
       "article feed id must not be empty"},
      {"a blank article title",
       [](PersistedState& s) {
         // The state holds no feed f, yet the title is reported, because the blank checks run
         // before the feed is looked up.
         s.articles = {article("a", "f")};
         s.articles[0].title = "";
       },
       "article title must not be empty"},
      {"a blank article URL",
       [](PersistedState& s) {
         s.articles = {article("a", "f")};
         s.articles[0].url = "";
       },
       "article URL must not be empty"},
      {"a blank publication time",
       [](PersistedState& s) {
         s.articles = {article("a", "f")};
         s.articles[0].published_at = "";
       },
       "article publication time must not be empty"},
      {"the blank checks come before the reference",
       [](PersistedState& s) {
         s.articles = {article("a", "unknown")};
         s.articles[0].title = " ";
       },
       "article title must not be empty"},
      {"theme Dark", [](PersistedState& s) { s.theme = "Dark"; }, "unsupported theme: Dark"},
      {"theme light", [](PersistedState& s) { s.theme = "light"; }, "ok"},
      {"locale RU", [](PersistedState& s) { s.ui.locale = "RU"; }, "unsupported locale: RU"},
      {"an empty locale", [](PersistedState& s) { s.ui.locale = ""; }, "unsupported locale: "},
      {"density Compact", [](PersistedState& s) { s.ui.feed_density = "Compact"; },
       "unsupported feed density: Compact"},
      {"text scale 0", [](PersistedState& s) { s.ui.text_scale = 0; }, "ok"},
      {"a negative text scale", [](PersistedState& s) { s.ui.text_scale = -2; }, "ok"},
      {"text scale NaN", [](PersistedState& s) { s.ui.text_scale = std::nan(""); },
       "text scale must be finite"},
      {"text scale infinite",
       [](PersistedState& s) { s.ui.text_scale = -std::numeric_limits<double>::infinity(); },
       "text scale must be finite"},
      {"interval 45", [](PersistedState& s) { s.ui.refresh_interval_minutes = 45; },
       "unsupported refresh interval: 45"},
      {"interval -15", [](PersistedState& s) { s.ui.refresh_interval_minutes = -15; },
       "unsupported refresh interval: -15"},
      {"interval 120", [](PersistedState& s) { s.ui.refresh_interval_minutes = 120; }, "ok"},
      {"font System", [](PersistedState& s) { s.ui.font_choice = "System"; },
       "unsupported font choice: System"},
      {"the theme before the locale",
       [](PersistedState& s) {
         // An empty text is a set theme, not an absent one, so it is refused.
         s.theme = "";
         s.ui.locale = "xx";
       },
       "unsupported theme: "},
  };
  for (const auto& c : cases) {
    // A new state for each row keeps one row's change out of the next.
    PersistedState state = valid_state();
    c.change(state);
    EXPECT_EQ(check(state), c.message) << c.what;
  }
}

TEST(SnapshotChecks, RequireUniqueNonemptyKeepsUntrimmedValues) {
  IdSet ids;
  EXPECT_TRUE(require_unique_nonempty(ids, "feed id", "a").ok());
  EXPECT_TRUE(require_unique_nonempty(ids, "feed id", " a").ok());
  EXPECT_EQ(require_unique_nonempty(ids, "feed id", "a").error().message, "duplicate feed id: a");
  EXPECT_EQ(require_unique_nonempty(ids, "feed id", "\xE2\x80\x83").error().message,
            "feed id must not be empty");
  // The duplicate and the blank value were refused without being added.
  EXPECT_EQ(ids.size(), 2u);
}

// The id set answers as a set of texts does, past the size it was made for and for the empty
// id too; ids are compared by their bytes, not by where they lie.
TEST(SnapshotChecks, IdSetKeepsEachTextOnce) {
  // The 3000 turns below give 1500 distinct ids, since 7919 shares no factor with 1500, and the
  // empty id makes 1501. The sets made for 0 and 10 therefore outgrow their expected size, and the
  // one made for 5000 does not.
  for (const std::size_t expected : {0, 10, 5000}) {
    IdSet ids(expected);
    std::vector<std::string> texts;
    // Every id twice or more, in a scattered order.
    for (int i = 0; i < 3000; ++i) texts.push_back("feed-" + std::to_string(i * 7919 % 1500));
    texts.emplace_back();
    texts.emplace_back();
    std::set<std::string> reference;
    for (const std::string& text : texts) {
      // prefetch must not count as an insertion: the insert after it still has to report a new
      // text as new.
      ids.prefetch(text);
      EXPECT_EQ(ids.insert(text), reference.insert(text).second) << text;
    }
    EXPECT_EQ(ids.size(), reference.size());
    // The inserted numbers run from 0 to 1499, so the last hundred asked for here have to be
    // absent. Each copy is a new string, so a match cannot come from a shared address.
    for (int i = 0; i < 1600; ++i) {
      const std::string copy = "feed-" + std::to_string(i);
      EXPECT_EQ(ids.contains(copy), reference.contains(copy)) << copy;
    }
    EXPECT_TRUE(ids.contains(""));
    // "feed-" is the common start of the non-empty ids but was not inserted itself, so a match on
    // a mere prefix would show here.
    EXPECT_FALSE(ids.contains("feed-"));
  }
}

}  // namespace
}  // namespace kavri::store
