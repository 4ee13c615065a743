/*
 * Runs the store's load, save, apply and commit commands against a real SQLite file in a temporary
 * folder and compares their text answers. The fixture turns a result into one string: JSON or
 * "null" on success, "error: ..." on failure. A typical test saves a sample snapshot, may alter
 * rows through a separate connection, then loads and compares with the JSON of the records it
 * expects. The schema flag and the database lock live outside the fixture, so the flag is reset
 * around each test, and several tests check when the lock is held.
 */
#include "state_store/library_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"
#include "sqlite/database_lock.h"
#include "sqlite/schema.h"
#include "state_store/library_load.h"
#include "state_store/local_database.h"
#include "state_store/tests/library_builders.h"
#include "state_store/tests/store_test_db.h"

namespace kavri::store {
namespace {

using testing::make_article;
using testing::make_feed;
using testing::make_folder;
namespace fs = std::filesystem;

class LibraryCommandsTest : public ::testing::Test {
 protected:
  // The flag outlives the fixture while the folder does not. Left true by an earlier test, it
  // would make the first load skip the schema step on a database that has no tables yet.
  void SetUp() override {
    set_schema_ready(false);
    fake_.roots.roaming = temp_.file("data");
  }
  // Clears the flag again so that whatever runs next in this process does not inherit it.
  void TearDown() override { set_schema_ready(false); }

  // Must name the file the commands themselves open below the roaming root set in SetUp. Nothing
  // here creates it, so tests can check whether a command did.
  std::string db_path() { return temp_.file("data/ru.kavri.app/kavri-v3.db"); }
  // Folding the error into the text lets one comparison cover both outcomes, and a failed
  // expectation prints the message.
  std::string answer(const Result<std::string>& result) {
    return result.ok() ? result.value() : "error: " + result.error().message;
  }
  // By default this is the load that carries only the fifty newest stored bodies; true asks for
  // all of them.
  std::string load(bool all_bodies = false) {
    return answer(load_persisted_state(fake_.services, all_bodies));
  }
  std::string save(const PersistedState& state) {
    return answer(save_persisted_state(fake_.services, state));
  }
  std::string apply(const PersistedChanges& changes) {
    return answer(apply_persisted_changes(fake_.services, changes));
  }
  // Runs SQL on the library outside any command.
  std::vector<std::string> query(const std::string& sql) {
    // A connection of its own sees only what has been committed, so a row found here was really
    // stored by the command.
    auto db = sqlite::Connection::open(db_path(), sqlite::OpenOptions{});
    EXPECT_TRUE(db.ok());
    std::vector<std::string> rows;
    auto statement = sqlite::Statement::prepare(db.value(), sql);
    EXPECT_TRUE(statement.ok()) << statement.error().message;
    // The failed expectation is already recorded; stepping a statement that was not prepared must
    // be avoided, so the caller gets no rows.
    if (!statement.ok()) return rows;
    while (statement->step().value()) {
      // Only the first column is read, which is why the queries join several values with ||.
      // Integers become decimal text, and a NULL becomes the word NULL.
      rows.push_back(statement->storage_class(0) == SQLITE_NULL ? "NULL"
                     : statement->storage_class(0) == SQLITE_INTEGER
                         ? std::to_string(statement->integer(0).value())
                         : statement->text(0).value());
    }
    return rows;
  }
  void run_sql(const std::string& sql) {
    auto db = sqlite::Connection::open(db_path(), sqlite::OpenOptions{});
    // A fatal assertion in a helper leaves only the helper: the test is marked failed but goes on
    // after the call.
    ASSERT_TRUE(db.ok());
    Status status = db->execute(sql.c_str());
    ASSERT_TRUE(status.ok()) << status.error().message;
  }

  // A library of two folders, three feeds and a few articles with bodies and a reader copy.
  PersistedState sample_state() {
    PersistedState state = testing::valid_state();
    // Positions 7 and 3 disagree with the list order on purpose. A save numbers by index, giving
    // b=0 and a=1, so a save that kept the given numbers would be noticed.
    state.folders = {make_folder("b", "Второй", 7), make_folder("a", "First", 3)};
    state.feeds = {make_feed("f1", "a"), make_feed("f2"), make_feed("f3", "b")};
    // The dates are out of order, so a load has to sort them: f2:2, then f3:3, then f1:1.
    state.articles = {make_article("f1", "1", "2024-03-01", "<p>one</p>"),
                      make_article("f2", "2", "2024-03-03", "two"),
                      make_article("f3", "3", "2024-03-02")};
    state.articles[0].reader_html = "<article>copy</article>";
    state.articles[0].reader_title = "Copy";
    state.articles[0].reader_fetched_at = "2024-04-01";
    state.articles[1].favorite_at = "2024-05-01";
    state.articles[2].read = true;
    // An empty text is not the same as no value: this article has a read-later mark, and the mark
    // must come back as an empty string rather than null.
    state.articles[2].read_later_at = "";
    state.theme = "dark";
    state.backup.automatic = true;
    state.backup.directory = "/home/u/backups";
    state.backup.last_backup_at = "2024-06-01T10:00:00Z";
    state.ui.text_scale = 1.25;
    state.ui.source_website_dark_modes = {{"f1", true}, {"f2", false}};
    state.ui.source_view_modes = {{"f1", "reader"}};
    return state;
  }

  // What a load answers for STATE once saved: positions are list indexes, articles newest first.
  static PersistedState as_loaded(PersistedState state) {
    for (std::size_t i = 0; i < state.folders.size(); ++i) {
      state.folders[i].position = static_cast<std::int64_t>(i);
    }
    // Dates of the same form compare correctly as text. The stable sort leaves articles of equal
    // date in the order the snapshot gave them.
    std::stable_sort(
        state.articles.begin(), state.articles.end(),
        [](const Article& x, const Article& y) { return x.published_at > y.published_at; });
    return state;
  }

  // The test framework builds a new fixture for each test, so each one gets its own folder and no
  // database carries over.
  kavri::testing::TempFolder temp_;
  storage::testing::FakePlacement fake_;
};

// The load has to create the file, build the tables and answer with defaults, all in one call.
// Fields not set below are expected at the record's own initial values.
TEST_F(LibraryCommandsTest, LoadsANewDatabaseWithTheStoresDefaults) {
  PersistedState expected;
  UiPreferences& ui = expected.ui;
  ui.group_similar = true;
  ui.sources_pane_width = 235;
  ui.articles_pane_width = 430;
  ui.text_scale = 1.0;
  ui.cache_limit_mb = 1024;
  ui.hotkeys_enabled = true;
  ui.sidebar_feed_height = 128;
  ui.sidebar_library_height = 92;
  ui.sidebar_folders_height = 150;
  EXPECT_EQ(load(), persisted_state_to_json(expected));
  EXPECT_TRUE(fs::exists(db_path()));
  // A successful load is what raises the flag; a save alone does not.
  EXPECT_TRUE(schema_ready());
}

TEST_F(LibraryCommandsTest, LoadsWhatWasSavedInTheSpecifiedOrder) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  EXPECT_EQ(load(), persisted_state_to_json(as_loaded(state)));
  // Rows come back in insertion order, which shows both that the list order was kept and that 7
  // and 3 were replaced by 0 and 1.
  EXPECT_EQ(query("SELECT id || '=' || position FROM folders ORDER BY rowid"),
            (std::vector<std::string>{"b=0", "a=1"}));
  EXPECT_EQ(query("SELECT coalesce(folder_id, 'NULL') FROM feeds ORDER BY rowid"),
            (std::vector<std::string>{"a", "NULL", "b"}));
  // Every article gets its body row; new rows get the empty text in articles.content.
  EXPECT_EQ(query("SELECT COUNT(*) FROM article_bodies"), std::vector<std::string>{"3"});
  EXPECT_EQ(query("SELECT DISTINCT content FROM articles"), std::vector<std::string>{""});
  // Sorting by key fixes which value belongs to which setting: compact_view, last_backup_at,
  // source_website_dark_modes, text_scale.
  EXPECT_EQ(query("SELECT value FROM settings WHERE key IN ('text_scale', 'compact_view', "
                  "'source_website_dark_modes', 'last_backup_at') ORDER BY key"),
            (std::vector<std::string>{"0", "2024-06-01T10:00:00Z", "{\"f1\":true,\"f2\":false}",
                                      "1.25"}));
  // The total includes the theme's row, which exists only because the sample sets a theme.
  EXPECT_EQ(query("SELECT COUNT(*) FROM settings"), std::vector<std::string>{"32"});

  // Saving the same snapshot again keeps every row where it was.
  auto rowids = query(
      "SELECT group_concat(id || rowid) FROM (SELECT id, rowid FROM feeds "
      "UNION ALL SELECT id, rowid FROM articles)");
  // A save that deleted and reinserted rows could hand out new rowids, and feeds are loaded in
  // rowid order. Equal id and rowid pairs before and after show that stored rows were updated in
  // place.
  ASSERT_EQ(save(state), "null");
  EXPECT_EQ(query("SELECT group_concat(id || rowid) FROM (SELECT id, rowid FROM feeds "
                  "UNION ALL SELECT id, rowid FROM articles)"),
            rowids);
  // Feeds keep the place of their first insertion, whatever order a later snapshot gives.
  std::swap(state.feeds[0], state.feeds[2]);
  ASSERT_EQ(save(state), "null");
  // Swapping back restores the order of first insertion, which is what the load must still answer
  // although the last save listed f3 first.
  std::swap(state.feeds[0], state.feeds[2]);
  EXPECT_EQ(load(), persisted_state_to_json(as_loaded(state)));
}

TEST_F(LibraryCommandsTest, WritesTheLoadsAnswerAfterReleasingTheLock) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  // Starts as true so that the test also fails if the callback is never called.
  bool lock_held = true;
  std::size_t articles = 0;
  // The callback runs once the rows have been read and before the JSON text is built, so it can
  // observe the state between the two.
  auto loaded = load_persisted_state(fake_.services, false, [&](const LoadedLibrary& library) {
    lock_held = database_lock().held();
    articles = library.article_count();
  });
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_FALSE(lock_held) << "the text is written while other commands still wait";
  EXPECT_EQ(articles, state.articles.size());
  EXPECT_EQ(loaded.value(), persisted_state_to_json(as_loaded(state)));
}

// Whether the library's file is mapped into this process (its write-ahead index does not count).
bool library_file_mapped(const std::string& path) {
  // Lines in the maps list end with the resolved path, hence canonical. The leading space makes
  // the match cover the whole path, and matching at the end of the line leaves out the index file,
  // whose name goes on after ".db".
  const std::string file = " " + fs::canonical(path).string();
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // The length check comes first because the subtraction is unsigned and would wrap on a line
    // shorter than the path.
    if (line.size() >= file.size() &&
        line.compare(line.size() - file.size(), file.size(), file) == 0) {
      return true;
    }
  }
  return false;
}

// A whole read maps the file, which is only worth it while the rows are read: the mapping goes
// with the load's connection, before the answer is written, so no idle process holds the file's
// pages as its own.
TEST_F(LibraryCommandsTest, AWholeReadMapsTheFileOnlyWhileItReadsTheRows) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  std::vector<bool> mapped_while_reading;
  // This form hands over articles one at a time while the read is still running, so the mapping
  // can be probed in the middle of it.
  auto head = load_library_each_article(fake_.services, [&](const Article&, std::string_view) {
    mapped_while_reading.push_back(library_file_mapped(db_path()));
  });
  ASSERT_TRUE(head.ok()) << head.error().message;
  // Comparing whole vectors checks two things: one call per article, and the file mapped during
  // each call.
  EXPECT_EQ(mapped_while_reading, std::vector<bool>(state.articles.size(), true));
  EXPECT_FALSE(library_file_mapped(db_path())) << "the mapping outlived the read";

  // Both kinds of load are checked, since either might keep its connection, and with it the
  // mapping, into the writing of the answer.
  for (bool all_bodies : {false, true}) {
    bool mapped_while_writing = true;
    auto loaded = load_persisted_state(fake_.services, all_bodies, [&](const LoadedLibrary&) {
      mapped_while_writing = library_file_mapped(db_path());
    });
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_FALSE(mapped_while_writing) << "all bodies: " << all_bodies;
    EXPECT_FALSE(library_file_mapped(db_path())) << "all bodies: " << all_bodies;
  }
  EXPECT_EQ(load(), persisted_state_to_json(as_loaded(state)));
}

// The answer is written over the texts the load copied, in place; whatever the texts hold (what
// escaping grows, the record's own punctuation) and whichever of the flag and the two optional
// texts an article has, its bytes are those of the records' JSON text.
TEST_F(LibraryCommandsTest, AnswersTheRecordsTextWhateverTheArticlesHold) {
  PersistedState state = sample_state();
  // The texts cover plain letters, characters JSON must escape, control characters, multi-byte
  // UTF-8 with a line separator, a text that looks like the record's own JSON, and nothing at all.
  const std::string texts[] = {"plain",
                               "\"quoted\" \\ and /",
                               "\x01\x1f\b\f\n\r\t",
                               "Привет, \xE2\x80\xA8 мир",
                               R"(:"",{"id":""})",
                               ""};
  // The four bits of shape switch the read flag, the favorite mark, the read-later mark and the
  // reader copy, so all 16 combinations occur. Shape 13 is binary 1101: read, no favorite, read
  // later, reader copy, with text 13 % 6 = 1, the quoted one.
  for (int shape = 0; shape < 16; ++shape) {
    const std::string& text = texts[static_cast<std::size_t>(shape) % std::size(texts)];
    // Days 10 to 25 of February give these articles distinct dates, all older than the sample's
    // March ones, so their order after sorting is certain.
    Article article = make_article("f2", "s" + std::to_string(shape),
                                   "2024-02-" + std::to_string(10 + shape), text + "body");
    article.title = text + " headline";
    article.excerpt = text + text;
    article.image_url = text;
    article.read = shape & 1;
    // Shape 11 picks the empty text here (11 % 6 = 5), so a mark that is present but empty is
    // covered next to one that is absent.
    if (shape & 2) article.favorite_at = text;
    if (shape & 4) article.read_later_at = text + "later";
    if (shape & 8) {
      article.reader_html = "<p>" + text + "</p>";
      article.reader_title = text;
      article.reader_byline = text + "by";
      article.reader_site_name = text;
      article.reader_fetched_at = "2024-04-01";
    }
    state.articles.push_back(article);
  }
  state.feeds[1].name = texts[1] + texts[2];
  state.folders[0].name = texts[3];
  ASSERT_EQ(save(state), "null");
  const std::string want = persisted_state_to_json(as_loaded(state));
  EXPECT_EQ(load(true), want);
  // Fewer than fifty articles: the default load carries every body too.
  EXPECT_EQ(load(false), want);
}

TEST_F(LibraryCommandsTest, StoresFeedValuesByTheirRules) {
  PersistedState state = testing::valid_state();
  const struct {
    const char* status;
    std::int64_t history_page;
    const char* stored_status;
    // Only the exact word "refreshing" is replaced by "ok"; another case or a trailing space is
    // stored as given. A history page below 1 is raised to 1, so 0 and -3 both become 1, while 5
    // stays.
    const char* stored_page;
  } cases[] = {{"refreshing", 0, "ok", "1"},
               {"Refreshing", -3, "Refreshing", "1"},
               {"ok ", 5, "ok ", "5"},
               {"error", 1, "error", "1"}};
  for (const auto& c : cases) {
    // The list's size before the push gives the ids f0 to f3.
    Feed feed = make_feed("f" + std::to_string(state.feeds.size()));
    feed.status = c.status;
    feed.history_page = c.history_page;
    state.feeds.push_back(feed);
  }
  ASSERT_EQ(save(state), "null");
  // Rowid order is insertion order, so stored[i] belongs to cases[i].
  auto stored = query("SELECT status || '|' || history_page FROM feeds ORDER BY rowid");
  ASSERT_EQ(stored.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(stored[i], std::string(cases[i].stored_status) + "|" + cases[i].stored_page);
  }
  // A status of "refreshing" written by anything else still loads as "ok".
  run_sql("UPDATE feeds SET status = 'refreshing'");
  // The search covers the whole answer. It is case sensitive, so the key refreshIntervalMinutes
  // does not match.
  EXPECT_EQ(load().find("refreshing"), std::string::npos);
}

TEST_F(LibraryCommandsTest, RefusesAnInvalidSnapshotWithoutWaitingForTheLock) {
  PersistedState state = testing::valid_state();
  state.ui.locale = "de";
  // This thread keeps the lock for the rest of the test. A save that took the lock before checking
  // the snapshot would block in the other thread.
  DatabaseLock::Guard held = acquire_database_lock();
  auto refused = std::async(std::launch::async, [&] { return save(state); });
  // The twenty seconds are only a ceiling for a slow machine; a save refused by its checks ends
  // without waiting for the guard.
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(refused.get(), "error: unsupported locale: de");
  // The refusal comes before the database is opened, so not even an empty file is created.
  EXPECT_FALSE(fs::exists(db_path()));
}

TEST_F(LibraryCommandsTest, AnEmptySnapshotDeletesEveryRowButForeignSettings) {
  ASSERT_EQ(save(sample_state()), "null");
  // A key the store does not write itself. The next save must remove its own theme row yet leave
  // this one alone.
  run_sql("INSERT INTO settings VALUES ('x-plugin', 'kept')");
  ASSERT_EQ(save(testing::valid_state()), "null");
  for (const char* table : {"folders", "feeds", "articles", "article_bodies"}) {
    EXPECT_EQ(query(std::string("SELECT COUNT(*) FROM ") + table), std::vector<std::string>{"0"});
  }
  EXPECT_EQ(query("SELECT COUNT(*) FROM settings WHERE key = 'theme'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'x-plugin'"),
            std::vector<std::string>{"kept"});
  // Still 32: the theme's row went and the foreign one came, with the other 31 written again.
  EXPECT_EQ(query("SELECT COUNT(*) FROM settings"), std::vector<std::string>{"32"});
}

TEST_F(LibraryCommandsTest, AFailedSaveLeavesTheLibraryAsItWas) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  const std::string before = load();
  // Two kept folders that swap names collide on the name index part-way through.
  std::swap(state.folders[0].name, state.folders[1].name);
  // The snapshot also drops f3:3. If the failed save were not rolled back as a whole, the later
  // load could miss that article.
  state.articles.pop_back();
  EXPECT_EQ(save(state),
            "error: error returned from database: (code: 2067) UNIQUE constraint failed: "
            "folders.name");
  EXPECT_EQ(load(), before);
  // Renaming a folder to the name of one the same snapshot removes works.
  PersistedState renamed = sample_state();
  // The stored folder a still holds the name "First" when this save begins. It succeeds only if
  // folders missing from the snapshot are deleted before the new one is written.
  renamed.folders = {make_folder("c", "First", 0)};
  // The old folders are gone from this snapshot, so the feeds are pointed at the one that remains.
  for (Feed& feed : renamed.feeds) feed.folder_id = "c";
  EXPECT_EQ(save(renamed), "null");
}

TEST_F(LibraryCommandsTest, CarriesTheBodiesOfTheFiftyNewestArticlesWithABody) {
  PersistedState state = testing::valid_state();
  state.feeds = {make_feed("f")};
  for (int i = 0; i < 60; ++i) {
    char published[32];
    // The index becomes the minute, so article 59 is the newest and article 0 the oldest, and no
    // two dates are equal.
    std::snprintf(published, sizeof published, "2024-01-01T00:%02d:00Z", i);
    state.articles.push_back(
        make_article("f", std::to_string(i), published, "body " + std::to_string(i)));
  }
  ASSERT_EQ(save(state), "null");
  auto bodies_in = [](const std::string& answer) {
    int count = 0;
    // Counts the articles whose content starts with "body ". Moving one character on after a match
    // keeps the search from finding the same place again.
    for (std::size_t at = 0; (at = answer.find("\"content\":\"body ", at)) != std::string::npos;
         ++at) {
      ++count;
    }
    return count;
  };
  std::string answer = load();
  EXPECT_EQ(bodies_in(answer), 50);
  // The fifty newest are 59 down to 10, so body 10 is the last one carried and body 9 the first
  // one left out.
  EXPECT_NE(answer.find("\"content\":\"body 10\""), std::string::npos);
  EXPECT_EQ(answer.find("\"content\":\"body 9\""), std::string::npos);
  EXPECT_EQ(bodies_in(load(true)), 60);
  // Articles without a body row take no place among the fifty.
  run_sql(
      "DELETE FROM article_bodies WHERE article_id IN ('f:59', 'f:58', 'f:57', 'f:56', "
      "'f:55', 'f:54', 'f:53', 'f:52', 'f:51', 'f:50')");
  answer = load();
  EXPECT_EQ(bodies_in(answer), 50);
  EXPECT_NE(answer.find("\"content\":\"body 0\""), std::string::npos);
}

TEST_F(LibraryCommandsTest, LoadsEveryBodyAlsoWhenSomeArticlesHaveNoBodyRow) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  // Newest first: 2 (a body), 3 (none left), 1 (a body and a reader copy). The article without a
  // row follows one with a body, so nothing of that body may carry over to it.
  run_sql("DELETE FROM article_bodies WHERE article_id = 'f3:3'");
  state.articles[2].content.clear();
  EXPECT_EQ(load(true), persisted_state_to_json(as_loaded(state)));
  run_sql("DELETE FROM article_bodies");
  // With no body rows left, the content and the reader copy must all load as empty texts, while
  // the articles themselves are still listed.
  for (Article& article : state.articles) {
    article.content.clear();
    article.reader_html.clear();
    article.reader_title.clear();
    article.reader_fetched_at.clear();
  }
  EXPECT_EQ(load(true), persisted_state_to_json(as_loaded(state)));
}

TEST_F(LibraryCommandsTest, LoadsSavesAndAppliesChangesWhateverTheCopyInventoryHolds) {
  // The folder is made here because the inventory has to lie beside the database before the first
  // command creates it.
  const std::string home = temp_.file("data/ru.kavri.app");
  const std::string inventory = home + "/database-copy-inventory-v1.json";
  fs::create_directories(home);
  // 128 copies, the most a reader accepts, none of them the active database.
  std::string full = "{\"version\":1,\"paths\":[";
  for (int i = 0; i < 128; ++i) {
    full += (i ? ",\"" : "\"") + fs::canonical(home).string() + "/kavri-v3.before-kavri-move-" +
            std::to_string(i) + ".db\"";
  }
  full += "]}";
  // The second text is the start of a list cut off before its end, so it cannot be parsed. Neither
  // a full nor an unreadable inventory may stop the commands.
  for (const std::string& content : {full, std::string("{\"version\":1,\"paths\":[")}) {
    SCOPED_TRACE(content.substr(0, 40));
    kavri::testing::write_test_file(inventory, content);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save(sample_state()), "null");
    EXPECT_EQ(load(), persisted_state_to_json(as_loaded(sample_state())));
    EXPECT_EQ(apply(testing::valid_changes()), "null");
    // Trouble with the inventory is reported on the error stream while the commands still succeed.
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  }
  // The full list lost none of its copies on the way.
  kavri::testing::write_test_file(inventory, full);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(save(sample_state()), "null");
  (void)::testing::internal::GetCapturedStderr();
  const std::string written = kavri::testing::read_test_file(inventory);
  for (int i = 0; i < 128; ++i) {
    // Searching up to ".db" and the closing quote keeps copy 1 from being found inside copy 12.
    EXPECT_NE(written.find("kavri-v3.before-kavri-move-" + std::to_string(i) + ".db\""),
              std::string::npos)
        << i;
  }
}

TEST_F(LibraryCommandsTest, MigratesAnOlderDatabaseAndLoadsIt) {
  // The folder must exist first: SQLite creates a missing file but not the directories above it.
  fs::create_directories(temp_.file("data/ru.kavri.app"));
  {
    sqlite::OpenOptions options;
    options.create = true;
    // The connection lives in its own block so that it is closed before the load opens the same
    // file.
    auto db = sqlite::Connection::open(db_path(), options);
    // The tables have fewer columns than the store reads: folders have no position and feeds no
    // folder, icon or history page. There is no table for bodies at all. The load must add these
    // and keep the rows.
    ASSERT_TRUE(
        db->execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                    "CREATE TABLE folders (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
                    "CREATE TABLE feeds (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, url "
                    "TEXT NOT NULL, site_url TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'ok', "
                    "last_updated TEXT NOT NULL);"
                    "CREATE TABLE articles (id TEXT PRIMARY KEY NOT NULL, feed_id TEXT NOT NULL,"
                    " title TEXT NOT NULL, url TEXT NOT NULL, published_at TEXT NOT NULL, "
                    "excerpt TEXT NOT NULL);"
                    "INSERT INTO folders VALUES ('d', 'Old');"
                    "INSERT INTO feeds VALUES ('f', 'Old feed', 'u', 's', 'ok', 't');"
                    "INSERT INTO articles VALUES ('f:1', 'f', 'T', 'u', 'p', 'e');"
                    "INSERT INTO settings VALUES ('locale', 'en');")
            .ok());
  }
  PersistedState expected;
  expected.folders = {make_folder("d", "Old", 0)};
  // The old row has no creation time, so the added column reads as an empty text instead of the
  // builder's date.
  expected.folders[0].created_at = "";
  // The added columns read their defaults: icon, colour, history page, subscribed.
  Feed feed = make_feed("f");
  feed.name = "Old feed";
  feed.url = "u";
  feed.site_url = "s";
  feed.last_updated = "t";
  expected.feeds = {feed};
  Article article = make_article("f", "1", "p");
  article.title = "T";
  article.url = "u";
  article.excerpt = "e";
  expected.articles = {article};
  std::string answer = load();
  // Checking the start first means an error answer is printed in full rather than compared piece
  // by piece.
  ASSERT_EQ(answer.rfind("{\"folders\":", 0), 0u) << answer;
  // Only the part before the theme is compared, that is the records. The settings after it differ,
  // since the old database stored a locale, which is checked on its own.
  EXPECT_EQ(answer.substr(0, answer.find(",\"theme\"")),
            persisted_state_to_json(expected).substr(0, answer.find(",\"theme\"")));
  EXPECT_NE(answer.find("\"locale\":\"en\""), std::string::npos);
}

TEST_F(LibraryCommandsTest, RefusesValuesOfTheWrongStorageClassWithTheDriversText) {
  ASSERT_EQ(save(sample_state()), "null");
  // The word cannot be converted to a number, so the integer column keeps it as text and the load
  // finds the wrong storage class.
  run_sql("UPDATE folders SET position = 'first' WHERE id = 'a'");
  EXPECT_EQ(load(),
            "error: error occurred while decoding column \"position\": mismatched types; expected "
            "INTEGER, found TEXT");
  // A TEXT column turns numbers into text by its affinity; a blob stays what it is.
  run_sql("UPDATE folders SET position = 1; UPDATE feeds SET name = x'00' WHERE id = 'f2'");
  EXPECT_EQ(load(),
            "error: error occurred while decoding column \"name\": mismatched types; expected "
            "TEXT, found BLOB");
  // The cast gives the value the TEXT class without checking its bytes. It passes the class check
  // and fails one step later, when the bytes are read as UTF-8.
  run_sql("UPDATE feeds SET name = CAST(x'ff' AS TEXT) WHERE id = 'f2'");
  EXPECT_EQ(load(), "error: error occurred while decoding column \"name\": invalid utf-8 sequence");
}

TEST_F(LibraryCommandsTest, DecodesStoredSettingsByTheirReaders) {
  // The first load creates the tables that the insert below needs.
  ASSERT_EQ(load().rfind("{", 0), 0u);
  // Stored texts are not held to the checks a save applies: an interval of -5 loads as it is. An
  // unknown theme and an empty backup time become null, and so does an infinite text scale, as
  // JSON has no number for it.
  run_sql(
      "INSERT INTO settings VALUES ('theme', 'Dark'), ('group_similar', 'true'), "
      "('refresh_interval_minutes', '-5'), ('text_scale', 'INF'), ('last_backup_at', ''), "
      "('source_website_audio_modes', ' {\"a\": true, \"a\": false} '), "
      "('source_website_dark_modes', '{\"a\": true, \"b\": 1}'), "
      "('source_view_modes', '{\"f\": \"site\"}x'), ('compact_view', '1'), ('other', 'x')");
  std::string answer = load();
  EXPECT_NE(answer.find("\"theme\":null"), std::string::npos);
  EXPECT_NE(answer.find("\"lastBackupAt\":null"), std::string::npos);
  EXPECT_NE(answer.find("\"groupSimilar\":true"), std::string::npos);
  EXPECT_NE(answer.find("\"refreshIntervalMinutes\":-5"), std::string::npos);
  EXPECT_NE(answer.find("\"textScale\":null"), std::string::npos);
  // Spaces around the object are accepted, and of two equal keys the later value wins.
  EXPECT_NE(answer.find("\"sourceWebsiteAudioModes\":{\"a\":false}"), std::string::npos);
  // One value that is not a boolean discards the whole map, including the valid entry for a. The
  // next map is dropped for the character after its closing brace.
  EXPECT_NE(answer.find("\"sourceWebsiteDarkModes\":{}"), std::string::npos);
  EXPECT_NE(answer.find("\"sourceViewModes\":{}"), std::string::npos);
}

TEST_F(LibraryCommandsTest, RunsTheSchemaStepOnlyUntilTheFirstLoadCommitsIt) {
  ASSERT_EQ(save(sample_state()), "null");  // a save before any load runs it
  // The save needed the tables and built them, but the flag stays down, so the following load runs
  // the step once more.
  EXPECT_FALSE(schema_ready());
  ASSERT_EQ(load().rfind("{", 0), 0u);
  EXPECT_TRUE(schema_ready());
  // The missing index serves as a marker: the schema step would create it again, so its absence
  // after the next commands proves that the step was skipped.
  run_sql("DROP INDEX idx_articles_read");
  ASSERT_EQ(load().rfind("{", 0), 0u);
  ASSERT_EQ(save(sample_state()), "null");
  EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_articles_read'"),
            std::vector<std::string>{"0"});
  // With the flag lowered the step runs again on a database that already has its tables, and
  // restores just what is missing.
  set_schema_ready(false);
  ASSERT_EQ(load().rfind("{", 0), 0u);
  EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_articles_read'"),
            std::vector<std::string>{"1"});
}

TEST_F(LibraryCommandsTest, AFailedSchemaStepLeavesTheFlagForTheNextLoad) {
  fs::create_directories(temp_.file("data/ru.kavri.app"));
  {
    sqlite::OpenOptions options;
    options.create = true;
    auto db = sqlite::Connection::open(db_path(), options);
    // The two names differ only in case, and the unique index on folder names treats them as
    // equal, so the index cannot be built over these rows.
    ASSERT_TRUE(db->execute("CREATE TABLE folders (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT "
                            "NULL); INSERT INTO folders VALUES ('1', 'News'), ('2', 'NEWS')")
                    .ok());
  }
  EXPECT_EQ(load(),
            "error: Не удалось подготовить таблицы локальной базы: error returned from database: "
            "(code: 2067) UNIQUE constraint failed: folders.name");
  // The flag must stay down after a failure. Otherwise later commands would skip the step and work
  // on a database without its tables.
  EXPECT_FALSE(schema_ready());
  // Nothing of the failed step stayed behind.
  EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name = 'feeds'"),
            std::vector<std::string>{"0"});
}

TEST_F(LibraryCommandsTest, AppliesAChangeSet) {
  ASSERT_EQ(save(sample_state()), "null");
  PersistedChanges changes = testing::valid_changes();
  // An id that is not stored and one named twice are both accepted, so a caller need not filter
  // its list of deletions.
  changes.delete_folder_ids = {"a", "missing", "a"};
  Article moved = make_article("f2", "new", "2024-07-01");
  // In a change set bodies travel apart from articles, so this text must not reach the database.
  moved.reader_html = "not written by this command";
  changes.upsert_articles = {moved};
  ArticleBodyChange body;
  // The body belongs to an article that the same set adds, which works only because the article is
  // there when the foreign key is checked.
  body.article_id = "f2:new";
  body.content = "fresh body";
  changes.upsert_article_bodies = {body};
  changes.upsert_folders = {make_folder("z", "Zeta", 9)};
  // An empty font and a scale of 0 pass, because the checks on a change set cover only theme,
  // locale and refresh interval.
  changes.ui.font_choice = "";
  changes.ui.text_scale = 0;
  ASSERT_EQ(apply(changes), "null");
  // A change set stores the position it is given, 9, unlike a save, which would number the folder
  // by its index.
  EXPECT_EQ(query("SELECT id || '=' || position FROM folders ORDER BY rowid"),
            (std::vector<std::string>{"b=0", "z=9"}));
  // Deleting folder a does not delete its feed; f1 stays and belongs to no folder.
  EXPECT_EQ(query("SELECT coalesce(folder_id, 'NULL') FROM feeds WHERE id = 'f1'"),
            std::vector<std::string>{"NULL"});
  EXPECT_EQ(query("SELECT content || '|' || reader_html FROM article_bodies WHERE article_id = "
                  "'f2:new'"),
            std::vector<std::string>{"fresh body|"});
  // The settings are written as a whole: a set without a theme removes the stored one.
  EXPECT_EQ(query("SELECT COUNT(*) FROM settings WHERE key = 'theme'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(query("SELECT value FROM settings WHERE key = 'text_scale'"),
            std::vector<std::string>{"0"});
}

// New articles go in by an insert and stored ones by the upsert: both end as the upsert alone
// wrote them, a new row after every stored one in the order carried, a stored row in its place.
TEST_F(LibraryCommandsTest, AChangeSetWritesItsNewAndItsStoredArticlesAlike) {
  ASSERT_EQ(save(sample_state()), "null");
  // Pairs of id and rowid record where the stored rows sit, to be compared after the change set.
  const std::vector<std::string> stored_rowids =
      query("SELECT id || '@' || rowid FROM articles ORDER BY rowid");
  ASSERT_EQ(stored_rowids.size(), 3u);
  PersistedChanges changes = testing::valid_changes();
  Article fresh = make_article("f3", "fresh", "2024-08-01", "ignored: bodies come apart");
  fresh.favorite_at = "2024-08-02";
  Article marked = make_article("f1", "1", "2024-03-01");
  marked.title = "Renamed";
  marked.read = true;
  marked.read_later_at = "2024-08-03";
  // The feed changes but the id stays f2:2, so this must update the stored row rather than add
  // another.
  Article moved = make_article("f2", "2", "2024-03-04");
  moved.feed_id = "f3";
  // New and stored articles alternate, so a split into inserts and upserts has to keep the order
  // among the new ones.
  changes.upsert_articles = {make_article("f2", "second", "2024-07-01"), marked, fresh, moved};
  ASSERT_EQ(apply(changes), "null");
  const std::string row =
      "SELECT id || '|' || feed_id || '|' || title || '|' || published_at || '|' || is_read || "
      "'|' || coalesce(favorite_at, '-') || '|' || coalesce(read_later_at, '-') || '|' || "
      "content FROM articles ";
  // The expected text ends with a bar and nothing after it, because articles.content stays empty
  // even for the article that carried a content text.
  const auto expected_row = [](const Article& a) {
    return a.id + "|" + a.feed_id + "|" + a.title + "|" + a.published_at + "|" +
           (a.read ? "1" : "0") + "|" + a.favorite_at.value_or("-") + "|" +
           a.read_later_at.value_or("-") + "|";
  };
  EXPECT_EQ(
      query(row + "WHERE id IN ('f2:second', 'f3:fresh') ORDER BY rowid"),
      (std::vector<std::string>{expected_row(changes.upsert_articles[0]), expected_row(fresh)}));
  EXPECT_EQ(query(row + "WHERE id IN ('f1:1', 'f2:2') ORDER BY rowid"),
            (std::vector<std::string>{expected_row(marked), expected_row(moved)}));
  std::vector<std::string> rowids = query("SELECT id || '@' || rowid FROM articles ORDER BY rowid");
  ASSERT_EQ(rowids.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(rowids.begin(), rowids.begin() + 3), stored_rowids);
  // Three rows were stored, so the new ones take rowids 4 and 5 in the order the set carried them.
  EXPECT_EQ(rowids[3], "f2:second@4");
  EXPECT_EQ(rowids[4], "f3:fresh@5");
  // The body the page holds stays as it was: a row carries none.
  EXPECT_EQ(query("SELECT content FROM article_bodies WHERE article_id = 'f1:1'"),
            std::vector<std::string>{"<p>one</p>"});

  // A new article of a feed that is not stored is refused, and the whole change set with it.
  const std::string before = load();
  PersistedChanges orphan = testing::valid_changes();
  // The first article alone would be accepted. It shows that a row already written in this set is
  // taken back when the second one fails.
  orphan.upsert_articles = {make_article("f2", "third", "2024-09-01"),
                            make_article("gone", "x", "2024-09-01")};
  EXPECT_EQ(apply(orphan),
            "error: error returned from database: (code: 787) FOREIGN KEY constraint failed");
  EXPECT_EQ(load(), before);
}

TEST_F(LibraryCommandsTest, ACommittedChangeSetIsStoredBeforeItsConnectionIsLetGo) {
  ASSERT_EQ(save(sample_state()), "null");
  PersistedChanges changes = testing::valid_changes();
  changes.upsert_articles = {make_article("f2", "new", "2024-07-01")};
  // On success the result owns the open connection, and the lock stays taken until that connection
  // is closed.
  auto committed = commit_persisted_changes(fake_.services, changes);
  ASSERT_TRUE(committed.ok()) << committed.error().message;
  // Another connection reads the commit, from the log, while the write still holds the lock.
  EXPECT_TRUE(database_lock().held());
  // In write-ahead mode a reader on another connection does not have to wait for the one still
  // open, and it finds committed rows in the log.
  EXPECT_EQ(query("SELECT COUNT(*) FROM articles WHERE id = 'f2:new'"),
            std::vector<std::string>{"1"});
  EXPECT_TRUE(fs::exists(db_path() + "-wal"));
  // Closing the last connection moves the log into the database file and deletes it. The same call
  // gives the lock back, as the checks below show.
  committed.value()->close();
  // Closed, the log is in the database file and gone, and the next command may go on.
  EXPECT_FALSE(database_lock().held());
  EXPECT_FALSE(fs::exists(db_path() + "-wal"));
  // Drops the closed connection object; the row must then be readable from the database file
  // alone.
  committed.value().reset();
  EXPECT_EQ(query("SELECT COUNT(*) FROM articles WHERE id = 'f2:new'"),
            std::vector<std::string>{"1"});

  // A change set refused by its checks holds nothing once refused.
  changes.ui.locale = "de";
  auto refused = commit_persisted_changes(fake_.services, changes);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "unsupported locale: de");
  EXPECT_FALSE(database_lock().held());
}

TEST_F(LibraryCommandsTest, RefusesAChangeSetByItsThreeChecksAndWritesNothing) {
  ASSERT_EQ(save(sample_state()), "null");
  const std::string before = load();
  const struct {
    std::optional<std::string> theme;
    std::string locale;
    std::int64_t interval;
    const char* expected;
  } cases[] = {
      {"Dark", "ru", 30, "error: unsupported theme: Dark"},
      {"dark", "", 30, "error: unsupported locale: "},
      {std::nullopt, "RU", 30, "error: unsupported locale: RU"},
      {"light", "en", 45, "error: unsupported refresh interval: 45"},
      {"light", "en", -15, "error: unsupported refresh interval: -15"},
  };
  for (const auto& c : cases) {
    PersistedChanges changes = testing::valid_changes();
    changes.theme = c.theme;
    changes.ui.locale = c.locale;
    changes.ui.refresh_interval_minutes = c.interval;
    // The deletion is valid in itself. If anything were written before the checks, feed f1 would
    // be missing from the final load.
    changes.delete_feed_ids = {"f1"};
    EXPECT_EQ(apply(changes), c.expected);
  }
  EXPECT_EQ(load(), before);
}

TEST_F(LibraryCommandsTest, RefusesAWholeChangeSetWhoseBodyNamesADeletedArticle) {
  ASSERT_EQ(save(sample_state()), "null");
  const std::string before = load();
  PersistedChanges changes = testing::valid_changes();
  changes.theme = "light";
  // The set deletes the article and then brings a body for it, so the body has no article to refer
  // to and the foreign key refuses it. The theme and the new folder must be undone along with the
  // deletion.
  changes.delete_article_ids = {"f1:1"};
  changes.upsert_folders = {make_folder("n", "New", 5)};
  ArticleBodyChange body;
  body.article_id = "f1:1";
  body.content = "orphan";
  changes.upsert_article_bodies = {body};
  EXPECT_EQ(apply(changes),
            "error: error returned from database: (code: 787) FOREIGN KEY constraint failed");
  EXPECT_EQ(load(), before);
}

TEST_F(LibraryCommandsTest, LoadsOneArticleBody) {
  PersistedState state = sample_state();
  ASSERT_EQ(save(state), "null");
  EXPECT_EQ(answer(load_article_body(fake_.services, "f1:1")),
            "{\"articleId\":\"f1:1\",\"content\":\"<p>one</p>\",\"readerHtml\":\"<article>copy"
            "</article>\",\"readerTitle\":\"Copy\",\"readerByline\":\"\",\"readerSiteName\":\"\","
            "\"readerFetchedAt\":\"2024-04-01\"}");
  // An article saved without content still has a body row, so the answer is a record of empty
  // texts. Only an id with no row gives null.
  EXPECT_EQ(answer(load_article_body(fake_.services, "f3:3")),
            "{\"articleId\":\"f3:3\",\"content\":\"\",\"readerHtml\":\"\",\"readerTitle\":\"\","
            "\"readerByline\":\"\",\"readerSiteName\":\"\",\"readerFetchedAt\":\"\"}");
  EXPECT_EQ(answer(load_article_body(fake_.services, "nothing")), "null");
}

// Three commands that begin to wait while another holds the lock get it in that order: here a
// save, a change set that deletes a feed, and a load that sees both.
TEST_F(LibraryCommandsTest, CommandsQueuedBehindTheLockRunInArrivalOrder) {
  PersistedState state = sample_state();
  PersistedChanges changes = testing::valid_changes();
  changes.delete_feed_ids = {"f3"};
  // Sized before the threads start: each command writes its own element, and the vector never
  // grows while they run.
  std::vector<std::string> answers(3);
  std::vector<std::thread> commands;
  {
    DatabaseLock::Guard held = acquire_database_lock();
    // The next command starts only after the lock reports this one as waiting. Without these
    // pauses the threads could queue in any order.
    commands.emplace_back([&] { answers[0] = save(state); });
    while (database_lock().waiting() < 1) std::this_thread::yield();
    commands.emplace_back([&] { answers[1] = apply(changes); });
    while (database_lock().waiting() < 2) std::this_thread::yield();
    commands.emplace_back([&] { answers[2] = load(); });
    while (database_lock().waiting() < 3) std::this_thread::yield();
    // The save is still queued, so no command has opened the database yet.
    EXPECT_FALSE(fs::exists(db_path()));
  }
  // The guard is released at the end of the block above. Joining while it was held would wait
  // forever for commands that wait for the lock.
  for (auto& command : commands) command.join();
  EXPECT_EQ(answers[0], "null");
  EXPECT_EQ(answers[1], "null");
  // Feed f1 proves that the load ran after the save, and the absence of f3 that it also ran after
  // the change set.
  EXPECT_NE(answers[2].find("\"id\":\"f1\""), std::string::npos);
  EXPECT_EQ(answers[2].find("\"id\":\"f3\""), std::string::npos);
  // The change set rewrote the settings after the save: the theme it omits is gone.
  EXPECT_NE(answers[2].find("\"theme\":null"), std::string::npos);
}

}  // namespace
}  // namespace kavri::store
