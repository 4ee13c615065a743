// The library database's commands against the least work the same statements can cost: on a
// synthetic library of 10,000 feeds and 100,000 articles (2 KB bodies, 50 reader copies of
// 20 KB), the load with and without all bodies, the full save and a change set of 500 new
// articles and 500 read marks, each beside its floor, the same SQL through the bare sqlite3 API
// with no records and no JSON. The load's reference adds the time of writing its JSON answer
// (both steps timed as one trial, as ours are). The memory goal measures, in a fresh process, how
// much the load adds at its peak; that process counts the load's page faults too, the cost a
// busy machine makes dear. The load reads the database file mapped, and while mapped its pages
// count as resident though they are the page cache's, the same a read() fills; so the goal is
// the memory the load itself takes (anonymous, sampled through the load), and the resident peak
// with the mapped file is printed beside it.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/temp_folder.h"
#include "database_storage/placement_services.h"
#include "sqlite/schema.h"
#include "state_store/library_commands.h"
#include "state_store/library_load.h"
#include "state_store/library_statements.h"
#include "state_store/records_snapshot.h"
#include "state_store/tests/library_builders.h"

namespace kavri::store {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFeeds = 10000;
constexpr int kArticles = 100000;
// The first articles of the library get the reader copies, and as_answered keeps the bodies of the
// same number, so the two uses must stay in step.
constexpr int kReaderCopies = 50;
constexpr int kTrials = 3;
// A change set is short, so the machine's noise weighs more: more trials.
constexpr int kApplyTrials = 9;

// Folder roots pointing at one folder; everything else is the system's.
class BenchRoots : public storage::FolderRoots {
 public:
  explicit BenchRoots(std::string roaming) : roaming_(std::move(roaming)) {}
  Result<std::string> roaming_data_folder() const override { return roaming_; }
  std::optional<std::string> executable_path() const override { return std::nullopt; }
  std::optional<std::string> environment(const std::string&) const override { return std::nullopt; }

 private:
  std::string roaming_;
};

// The members are built in the order they are declared: the folders need the environment, and the
// system needs the folders and the clock. Since services.roots points at this object's own member,
// a Placement must stay where it was built; a copy would still point at the first one's roots.
struct Placement {
  explicit Placement(const std::string& roaming) : roots(roaming) {
    // The system's services are taken whole first and the roots replaced after that; the other way
    // round the assignment would undo the replacement.
    services = system.services();
    services.roots = &roots;
  }
  std::string database() const {
    return UserFolders::application_folder(roots.roaming_data_folder().value(), "kavri-v3.db");
  }
  BenchRoots roots;
  ProcessEnvironment environment;
  UserFolders folders{environment};
  SystemClock clock;
  storage::SystemPlacement system{folders, clock};
  storage::PlacementServices services;
};

double seconds_of(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A failed command ends the benchmark at once, since the time of a command that stopped early
// would look like a very good one.
void check(const Result<std::string>& result, const char* what) {
  if (!result.ok()) {
    std::fprintf(stderr, "%s failed: %s\n", what, result.error().message.c_str());
    std::exit(1);
  }
}

// Repeats the seed until the size is reached and cuts the excess: "ab" to 5 bytes gives "ababa".
// The seed must not be empty, or the loop would never end. The cut counts bytes and may fall
// inside a tag.
std::string padded(const std::string& seed, std::size_t size) {
  std::string text;
  text.reserve(size);
  while (text.size() < size) text += seed;
  text.resize(size);
  return text;
}

// Every value here follows from an index and nothing is random, so each run measures the same
// rows, and change_set can tell from an article's index whether it is read.
PersistedState synthetic_library() {
  PersistedState state = testing::valid_state();
  state.theme = "dark";
  for (int f = 0; f < 100; ++f) {
    Folder folder;
    folder.id = "folder-" + std::to_string(f);
    folder.name = "Папка " + std::to_string(f);
    folder.position = f;
    folder.created_at = "2024-01-01T00:00:00.000Z";
    state.folders.push_back(folder);
  }
  for (int f = 0; f < kFeeds; ++f) {
    Feed feed;
    // Adding to a twelve-digit number keeps the last group of the id at twelve digits for every
    // feed: feed 42 ends in 100000000042.
    feed.id = "6f1c2d3e-0000-4000-8000-" + std::to_string(100000000000 + f);
    feed.name = "Feed number " + std::to_string(f);
    feed.url = "https://feeds.example.org/" + std::to_string(f) + "/rss.xml";
    feed.site_url = "https://example.org/" + std::to_string(f);
    // Every third feed stands outside the folders and the others go round the hundred made above:
    // feed 3 has no folder, feed 4 is in folder-4 and feed 101 in folder-1.
    feed.folder_id = f % 3 == 0 ? "" : "folder-" + std::to_string(f % 100);
    feed.icon = "news";
    feed.color = "#075bd8";
    feed.status = "ok";
    feed.last_updated = "2024-05-01T12:00:00.000Z";
    feed.history_page = 1;
    feed.subscribed = true;
    feed.etag = "\"etag-" + std::to_string(f) + "\"";
    state.feeds.push_back(feed);
  }
  const std::string body =
      padded("<p>Lorem ipsum dolor sit amet, consectetur adipiscing.</p> ", 2048);
  const std::string copy = padded("<p>Reader copy of the article, cleaned.</p> ", 20480);
  for (int a = 0; a < kArticles; ++a) {
    Article article;
    // Articles are dealt out to the feeds in turn, so each feed gets ten: articles 5, 10005, 20005
    // and so on belong to feed 5.
    const Feed& feed = state.feeds[static_cast<std::size_t>(a % kFeeds)];
    article.id = feed.id + ":item-" + std::to_string(a);
    article.feed_id = feed.id;
    article.title = "A headline of article " + std::to_string(a) + " about the news of the day";
    article.url = "https://example.org/news/" + std::to_string(a) + "/a-headline-of-the-article";
    char published[40];
    // The remainders spread the dates over the year and keep them valid, as the day never passes
    // 28. Article 12345 gets 2024-10-26T09:45:00.000Z.
    std::snprintf(published, sizeof published, "2024-%02d-%02dT%02d:%02d:00.000Z", 1 + a % 12,
                  1 + a % 28, a % 24, a % 60);
    article.published_at = published;
    article.excerpt = padded("Short excerpt of the article text as the feed gave it. ", 200);
    article.image_url = "https://img.example.org/" + std::to_string(a) + ".jpg";
    article.content = body;
    // Even articles are read and odd ones unread; change_set relies on this to find articles it
    // can mark.
    article.read = a % 2 == 0;
    if (a < kReaderCopies) {
      article.reader_html = copy;
      article.reader_title = article.title;
      article.reader_fetched_at = "2024-06-01T00:00:00.000Z";
    }
    state.articles.push_back(std::move(article));
  }
  return state;
}

// ---- The floor: the same statements through the bare API.

sqlite3* open_floor(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_busy_timeout(db, 10000);
  // SQLite keeps the foreign key setting per connection and ignores a change to it inside a
  // transaction, so it is set here on every open, before any caller's BEGIN.
  sqlite3_exec(db,
               "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = "
               "NORMAL",
               nullptr, nullptr, nullptr);
  return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  return statement;
}

// SQLITE_STATIC makes SQLite keep the pointer and copy nothing, which spares the floor that cost.
// The value must therefore stay alive and unchanged until the statement has been stepped; a
// temporary string would not do. Parameters count from 1.
void text(sqlite3_stmt* s, int i, const std::string& value) {
  sqlite3_bind_text(s, i, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

void done(sqlite3_stmt* s) {
  if (sqlite3_step(s) != SQLITE_DONE) {
    std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(sqlite3_db_handle(s)));
    std::exit(1);
  }
  // A reset makes the statement ready for its next row but keeps the bound values, so callers bind
  // every parameter again for each row.
  sqlite3_reset(s);
}

// Both the floor's save and its change set write these 31 rows inside their open transaction. The
// key serves as the value too.
void floor_settings(sqlite3* db) {
  sqlite3_stmt* s = prepare(db, sql::kSettingUpsert);
  for (int i = 0; i < 31; ++i) {
    std::string key = "setting_" + std::to_string(i);
    text(s, 1, key);
    text(s, 2, key);
    done(s);
  }
  sqlite3_finalize(s);
}

void floor_article(sqlite3_stmt* s, const Article& a) {
  text(s, 1, a.id);
  text(s, 2, a.feed_id);
  text(s, 3, a.title);
  text(s, 4, a.url);
  text(s, 5, a.published_at);
  text(s, 6, a.excerpt);
  text(s, 7, a.image_url);
  sqlite3_bind_int64(s, 8, a.read ? 1 : 0);
  sqlite3_bind_null(s, 9);
  sqlite3_bind_null(s, 10);
  done(s);
}

// The reader fields are empty for an article without a reader copy and are then bound as empty
// text, not as null.
void floor_body(sqlite3_stmt* s, const Article& a) {
  text(s, 1, a.id);
  text(s, 2, a.content);
  text(s, 3, a.reader_html);
  text(s, 4, a.reader_title);
  text(s, 5, a.reader_byline);
  text(s, 6, a.reader_site_name);
  text(s, 7, a.reader_fetched_at);
  done(s);
}

// All rows go in one transaction, as otherwise every statement would commit by itself. The order
// is folders, feeds, articles and bodies, so the row that an id refers to is already written. The
// tables must exist before the call; run() makes them off the clock.
void floor_save(const std::string& path, const PersistedState& state) {
  sqlite3* db = open_floor(path);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (const char* ids :
       {"SELECT id FROM folders", "SELECT id FROM articles", "SELECT id FROM feeds"}) {
    sqlite3_stmt* s = prepare(db, ids);
    // The ids are stepped through and dropped: only the cost of reading what is already stored is
    // wanted.
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_finalize(s);
  }
  sqlite3_stmt* folder = prepare(db, sql::kFolderUpsert);
  std::int64_t position = 0;
  for (const Folder& f : state.folders) {
    text(folder, 1, f.id);
    text(folder, 2, f.name);
    sqlite3_bind_int64(folder, 3, position++);
    text(folder, 4, f.created_at);
    done(folder);
  }
  sqlite3_stmt* feed = prepare(db, sql::kFeedUpsert);
  for (const Feed& f : state.feeds) {
    text(feed, 1, f.id);
    text(feed, 2, f.name);
    text(feed, 3, f.url);
    text(feed, 4, f.site_url);
    if (f.folder_id.empty()) {
      // A feed without a folder needs an explicit null, since the reset leaves the previous feed's
      // folder bound.
      sqlite3_bind_null(feed, 5);
    } else {
      text(feed, 5, f.folder_id);
    }
    text(feed, 6, f.icon);
    text(feed, 7, f.color);
    text(feed, 8, f.favicon_url);
    sqlite3_bind_int64(feed, 9, 0);
    text(feed, 10, f.status);
    text(feed, 11, f.last_updated);
    sqlite3_bind_int64(feed, 12, f.history_page);
    sqlite3_bind_int64(feed, 13, 0);
    sqlite3_bind_int64(feed, 14, 1);
    text(feed, 15, f.etag);
    text(feed, 16, f.last_modified);
    done(feed);
  }
  sqlite3_stmt* article = prepare(db, sql::kArticleUpsert);
  sqlite3_stmt* body = prepare(db, sql::kBodyUpsert);
  for (const Article& a : state.articles) {
    floor_article(article, a);
    floor_body(body, a);
  }
  sqlite3_exec(db, "DELETE FROM settings WHERE key = 'theme'", nullptr, nullptr, nullptr);
  floor_settings(db);
  // Every statement has to be finalized before sqlite3_close, which refuses to close a connection
  // that still has one.
  for (sqlite3_stmt* s : {folder, feed, article, body}) sqlite3_finalize(s);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Steps every row of the load's statements and touches every column.
std::size_t floor_load(const std::string& path, bool all_bodies) {
  sqlite3* db = open_floor(path);
  std::size_t bytes = 0;
  std::vector<const char*> queries = {sql::kLoadSettings, sql::kLoadFolders, sql::kLoadFeeds};
  if (all_bodies) {
    queries.push_back(sql::kLoadArticlesWithBodies);
  } else {
    queries.push_back(sql::kLoadNewestBodies);
    queries.push_back(sql::kLoadArticles);
  }
  for (const char* query : queries) {
    sqlite3_stmt* s = prepare(db, query);
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(s, c) == SQLITE_INTEGER) {
          bytes += static_cast<std::size_t>(sqlite3_column_int64(s, c) & 1);
        } else {
          // Asking for the text first turns the value into UTF-8, and the byte count that follows
          // is then the length of that text. A null column adds 0.
          sqlite3_column_text(s, c);
          bytes += static_cast<std::size_t>(sqlite3_column_bytes(s, c));
        }
      }
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return bytes;
}

void floor_apply(const std::string& path, const PersistedChanges& changes) {
  sqlite3* db = open_floor(path);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* article = prepare(db, sql::kArticleUpsert);
  for (const Article& a : changes.upsert_articles) floor_article(article, a);
  sqlite3_stmt* body = prepare(db, sql::kBodyUpsert);
  for (const ArticleBodyChange& b : changes.upsert_article_bodies) {
    // This article only carries the id and content to floor_body. It outlives the step inside that
    // call, as the statically bound text requires.
    Article a;
    a.id = b.article_id;
    a.content = b.content;
    floor_body(body, a);
  }
  sqlite3_finalize(article);
  sqlite3_finalize(body);
  sqlite3_exec(db, "DELETE FROM settings WHERE key = 'theme'", nullptr, nullptr, nullptr);
  floor_settings(db);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// ---- Measuring.

PersistedChanges change_set(const PersistedState& library, int trial) {
  PersistedChanges changes;
  changes.ui = library.ui;
  changes.backup = library.backup;
  changes.theme = library.theme;
  // The new articles of a trial all go to the feed with the trial's number, and their ids hold
  // that number too, so each trial inserts new rows and never updates those of an earlier one.
  const Feed& feed = library.feeds[static_cast<std::size_t>(trial)];
  for (int i = 0; i < 500; ++i) {
    Article fresh = library.articles[static_cast<std::size_t>(i)];
    fresh.id = feed.id + ":fresh-" + std::to_string(trial) + "-" + std::to_string(i);
    fresh.feed_id = feed.id;
    fresh.published_at = "2025-01-01T00:00:00.000Z";
    ArticleBodyChange body;
    body.article_id = fresh.id;
    body.content = fresh.content;
    changes.upsert_articles.push_back(fresh);
    changes.upsert_article_bodies.push_back(body);
  }
  for (int i = 0; i < 500; ++i) {
    // Picks odd articles, which are unread, and a different block in each trial: 1 to 999 in trial
    // 0, 1001 to 1999 in trial 1, up to 8999 in trial 8. With 100,000 articles the index stays in
    // range for 100 trials.
    Article marked = library.articles[static_cast<std::size_t>(1 + 2 * (trial * 500 + i))];
    marked.read = true;
    changes.upsert_articles.push_back(marked);
  }
  return changes;
}

// Builds what the load's answer holds, so that the reference writes comparable JSON. Without all
// bodies, every article stays in the list but only the first 50 keep their content; the rest have
// no reader copy that would need clearing.
PersistedState as_answered(const PersistedState& library, bool all_bodies) {
  PersistedState state = library;
  if (!all_bodies) {
    for (std::size_t i = kReaderCopies; i < state.articles.size(); ++i)
      state.articles[i].content.clear();
  }
  return state;
}

long status_kilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The field must include its colon, so that it matches one name only. stol skips the blanks
    // after it and stops before the unit: "VmHWM:   1234 kB" gives 1234.
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// Every first touch of a fresh page is one; on a busy machine each costs tens of microseconds.
long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The process's resident memory, all of it and its anonymous part (that is, but the mapped files
// and shared memory), in bytes.
struct Resident {
  long total = 0;
  long anonymous = 0;
};

Resident resident_now(int statm) {
  char text[128] = {};
  // Reading at offset 0 gives fresh numbers each time from the one open descriptor, with no seek
  // or reopening between samples.
  const ssize_t got = ::pread(statm, text, sizeof text - 1, 0);
  long size = 0, pages = 0, shared = 0;
  if (got <= 0 || std::sscanf(text, "%ld %ld %ld", &size, &pages, &shared) != 3) return {};
  const long page = ::sysconf(_SC_PAGESIZE);
  // The file counts in pages: with "5000 1200 800" and pages of 4096 bytes, the total is 4,915,200
  // and the anonymous part 400 pages, or 1,638,400. A failed read returns zeros, which cannot
  // raise a peak.
  return {pages * page, (pages - shared) * page};
}

// In a fresh process: the answer's size, the anonymous memory the load added at its peak (sampled
// every quarter of a millisecond), the resident set's peak with the mapped file, and the load's
// page faults.
int measure_memory(const std::string& roaming, bool all_bodies) {
  Placement placement(roaming);
  set_schema_ready(true);
  const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  const Resident before = resident_now(statm);
  // Writing 5 sets the kernel's resident peak back to the present size, so VmHWM later tells the
  // load's peak and not that of the start. The temporary stream is flushed and closed at the end
  // of this statement.
  std::ofstream("/proc/self/clear_refs") << "5";
  std::atomic<bool> loading = true;
  // A plain long is enough although two threads use it: this thread touches it only before the
  // sampler starts and after it is joined.
  long anonymous_peak = before.anonymous;
  std::thread sampler([&] {
    while (loading.load()) {
      anonymous_peak = std::max(anonymous_peak, resident_now(statm).anonymous);
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
  });
  // The counter covers the whole process since its start, so the difference is taken closely
  // around the load. Faults of the sampler thread in that time are included.
  const long faults_before = minor_faults();
  auto answer = load_persisted_state(placement.services, all_bodies);
  const long faults = minor_faults() - faults_before;
  loading = false;
  sampler.join();
  // One more sample while the answer is still held catches growth that came during the sampler's
  // last sleep.
  anonymous_peak = std::max(anonymous_peak, resident_now(statm).anonymous);
  check(answer, "load");
  const long peak = status_kilobytes("VmHWM:") * 1024;
  // memory_of reads these four numbers back by position, so their order and count must match its
  // sscanf.
  std::printf("%zu %ld %ld %ld\n", answer.value().size(), anonymous_peak - before.anonymous,
              peak - before.total, faults);
  return 0;
}

int make_library(const std::string& roaming) {
  Placement placement(roaming);
  check(save_persisted_state(placement.services, synthetic_library()), "save");
  return 0;
}

// Sizes are in bytes. The zeros remain when the child prints nothing, and run() then counts the
// ratio as 0.
struct Memory {
  double answer = 0;
  double added = 0;
  double resident = 0;
  long faults = 0;
};

// Starts this same program again with --memory and reads its output through a pipe. This process
// already holds the whole library, so a load measured here could reuse memory it has and would
// seem to add less.
Memory memory_of(const std::string& roaming, bool all_bodies) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::exit(1);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], 1);
    ::execl("/proc/self/exe", "bench_store", "--memory", roaming.c_str(),
            all_bodies ? "all" : "default", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  char buffer[128] = {};
  // The child's short line is buffered and written in one piece when it exits, so one read gets
  // all of it. If the child fails, the read returns 0 rather than waiting, because the parent has
  // closed its own writing end.
  ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer - 1);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  Memory memory;
  if (got > 0)
    std::sscanf(buffer, "%lf %lf %lf %ld", &memory.answer, &memory.added, &memory.resident,
                &memory.faults);
  return memory;
}

// The ratio is the reference over ours, so 1.00 means equal and more is better: 120 ms for the
// reference and 150 ms for ours give 0.80. Both times come in seconds.
void goal(const char* key, double reference, double ours, const char* unit_note) {
  std::printf("goal %s: %.2f (%.1f ms vs %.1f ms%s)\n", key, reference / ours, ours * 1e3,
              reference * 1e3, unit_note);
}

// The steps depend on their order. The last save leaves the database that the loads read, a copy
// of it becomes the floor's file for the change sets, and the memory runs come last, on the
// library with those changes in it. Each time kept is the best of its trials.
int run() {
  kavri::testing::TempFolder temp;
  std::printf("building the synthetic library: %d feeds, %d articles\n", kFeeds, kArticles);
  const PersistedState library = synthetic_library();
  Placement ours(temp.file("ours"));
  const std::string floor_db = temp.file("floor.db");

  double save_ours = 1e9, save_floor = 1e9;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Each trial saves into an empty place, so no trial updates the rows of the one before. The
    // floor's log and shared memory files go with its database.
    fs::remove_all(temp.file("ours"));
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(floor_db + suffix);
    set_schema_ready(false);
    save_ours =
        std::min(save_ours,
                 seconds_of([&] { check(save_persisted_state(ours.services, library), "save"); }));
    {
      // The floor's file and tables are made before its clock starts, and this block closes both
      // connections, so floor_save is timed with no other connection open.
      sqlite3* db = open_floor(floor_db);
      sqlite3_close(db);
      auto connection = sqlite::Connection::open(floor_db, sqlite::OpenOptions{});
      set_schema_ready(false);
      (void)init_schema(connection.value());
    }
    save_floor = std::min(save_floor, seconds_of([&] { floor_save(floor_db, library); }));
  }
  std::printf("save: ours %.1f ms, floor %.1f ms\n", save_ours * 1e3, save_floor * 1e3);

  set_schema_ready(true);
  double worst_load = 1e9;
  double load_ours_all = 0, load_reference_all = 0;
  for (bool all_bodies : {false, true}) {
    double mine = 1e9, reference = 1e9, bare = 1e9, json = 1e9;
    std::size_t size = 0;
    // Prepared outside the trials, as copying the library is no part of either side's work.
    const PersistedState answered = as_answered(library, all_bodies);
    for (int trial = 0; trial < kTrials; ++trial) {
      mine = std::min(mine, seconds_of([&] {
                        auto answer = load_persisted_state(ours.services, all_bodies);
                        check(answer, "load");
                        size = answer.value().size();
                      }));
      // The reference's two steps are one trial, as ours are: the best of each step alone
      // would add two lucky draws, which on a busy machine is far below any run of both.
      const double step = seconds_of([&] { floor_load(ours.database(), all_bodies); });
      const double text = seconds_of([&] {
        std::string answer = persisted_state_to_json(answered);
        if (answer.empty()) std::exit(1);
      });
      // The two parts are kept from the same trial as their sum, so the printed floor and JSON
      // times add up to the reference used for the ratio.
      if (step + text < reference) {
        reference = step + text;
        bare = step;
        json = text;
      }
    }
    std::printf("load (%s): ours %.1f ms, floor %.1f ms + JSON answer %.1f ms, answer %.1f MB\n",
                all_bodies ? "all bodies" : "50 bodies", mine * 1e3, bare * 1e3, json * 1e3,
                static_cast<double>(size) / 1e6);
    const double ratio = reference / mine;
    // The goal reports the worse of the two loads: with ratios of 0.9 and 0.7, the times behind
    // 0.7 are printed.
    if (ratio < worst_load) {
      worst_load = ratio;
      load_ours_all = mine;
      load_reference_all = reference;
    }
  }

  // Change sets on copies of the saved library, a fresh set of ids in every trial.
  fs::copy_file(ours.database(), floor_db, fs::copy_options::overwrite_existing);
  // These side files belong to the database that was just overwritten, and SQLite must not apply
  // an old log to the new file.
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(floor_db + suffix);
  double apply_ours = 1e9, apply_floor = 1e9;
  for (int trial = 0; trial < kApplyTrials; ++trial) {
    // Built off the clock and given to both sides, so the two databases grow by the same 500
    // articles in each trial.
    const PersistedChanges changes = change_set(library, trial);
    apply_ours = std::min(apply_ours, seconds_of([&] {
                            check(apply_persisted_changes(ours.services, changes), "apply");
                          }));
    apply_floor = std::min(apply_floor, seconds_of([&] { floor_apply(floor_db, changes); }));
  }
  std::printf("apply: ours %.1f ms, floor %.1f ms\n", apply_ours * 1e3, apply_floor * 1e3);

  double worst_memory = 1e9;
  Memory worst{};
  for (bool all_bodies : {false, true}) {
    Memory memory = memory_of(temp.file("ours"), all_bodies);
    std::printf(
        "load memory (%s): answer %.1f MB, added at peak %.1f MB (resident with the mapped file "
        "%.1f MB), %ld page faults\n",
        all_bodies ? "all bodies" : "50 bodies", memory.answer / 1e6, memory.added / 1e6,
        memory.resident / 1e6, memory.faults);
    // The allowance is three times the answer: 60 MB of answer and 90 MB added give 2.00, and 1.00
    // is exactly the allowance. With nothing measured the ratio is 0, so a failed child counts as
    // the worst result and not the best.
    double ratio = memory.added > 0 ? 3 * memory.answer / memory.added : 0;
    if (ratio < worst_memory) {
      worst_memory = ratio;
      worst = memory;
    }
  }

  goal("store_load", load_reference_all, load_ours_all, "");
  goal("store_save", save_floor, save_ours, "");
  goal("store_apply", apply_floor, apply_ours, "");
  std::printf("goal store_load_memory: %.2f (%.1f MB added vs 3 x %.1f MB answer)\n", worst_memory,
              worst.added / 1e6, worst.answer / 1e6);
  return 0;
}

}  // namespace
}  // namespace kavri::store

int main(int argc, char** argv) {
  // For profiling: bench_store --make DIR writes the library there; --memory DIR all|default
  // loads it once.
  if (argc == 3 && std::string(argv[1]) == "--make") return kavri::store::make_library(argv[2]);
  // memory_of starts the program in this form. A last word other than "all" means the default
  // load, and arguments that fit neither form run the whole benchmark.
  if (argc == 4 && std::string(argv[1]) == "--memory") {
    return kavri::store::measure_memory(argv[2], std::string(argv[3]) == "all");
  }
  return kavri::store::run();
}
