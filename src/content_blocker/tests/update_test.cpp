// The filter-list update against a loopback server, through the real libcurl client.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/testing/loopback_http_server.h"
#include "base/testing/temp_folder.h"
#include "content_blocker/commands.h"
#include "content_blocker/content_blocker.h"
#include "content_blocker/curl_list_client.h"
#include "content_blocker/filter_metadata.h"
#include "content_blocker/rule_counter.h"

namespace kavri::content_blocker {
namespace {

// In UTC this is 2026-05-28T20:26:40, which the success test expects as text in the metadata.
constexpr int64_t kNow = 1780000000;

// Builds a title comment and then one rule per host, such as ||ru7.test^ for prefix "ru", so a
// test can tell which list a rule came from. With pad_to, a last comment line fills the body to
// exactly that size without adding a rule: at 99 bytes and a pad_to of 100, the "!" alone
// completes it.
std::string list_body(int rules, const std::string& prefix, size_t pad_to = 0) {
  std::string body = "! Title: " + prefix + "\n";
  for (int i = 0; i < rules; ++i) body += "||" + prefix + std::to_string(i) + ".test^\n";
  if (body.size() < pad_to) {
    body += "!";
    body.append(pad_to - body.size(), 'p');
  }
  return body;
}

// A file that cannot be opened reads as an empty string, so compare with expected text that is not
// empty.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The list server: each path answers a fixed status and body, with or without Content-Length, and
// every request is counted.
class ListServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
    bool declare_length = true;
  };

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  // Replaces an earlier answer for the same path. The lock is needed because the server may be
  // answering requests while the test changes the map.
  void answer(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = std::move(answer);
  }
  // Compares the complete request target and counts requests whatever status they were answered
  // with.
  int hits(const std::string& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.target == path ? 1 : 0;
    return count;
  }
  int total_hits() const { return static_cast<int>(server_.requests().size()); }

 private:
  kavri::testing::HttpResponse respond(const kavri::testing::HttpRequest& request) {
    // A path with no entry is answered with 404.
    Answer answer{404, "not found", true};
    {
      // The answer is copied out under the lock, so the response can be built after the lock is
      // released, even if the test replaces the entry meanwhile.
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = answers_.find(request.target);
      if (found != answers_.end()) answer = found->second;
    }
    kavri::testing::HttpResponse response(
        answer.status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(answer.body));
    // Without a declared length the client learns the size only while the body arrives, which
    // exercises its other size check.
    response.no_length = !answer.declare_length;
    return response;
  }

  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  // Last, so that it stops before the answers it reads go away.
  kavri::testing::LoopbackHttpServer server_{
      [this](const kavri::testing::HttpRequest& request) { return respond(request); }};
};

// Fails one chosen rename, to test that the old pair is put back.
class FailingRename : public FileSystem {
 public:
  explicit FailingRename(std::string target) : target_(std::move(target)) {}
  Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Looks at the name being moved from, not the one moved to. Refusing "metadata.json" therefore
    // still lets a rename from "metadata.json.previous" to "metadata.json" through, which putting
    // the old pair back needs.
    if (from.filename() == target_) return make_error("rename refused by the test");
    return FileSystem::rename(from, to);
  }

 private:
  std::string target_;
};

// Serves three lists from a loopback server and points a blocker with the real client at them.
// Tests change bodies_, call serve_lists() and then run an update; the files land in a temporary
// folder of their own.
class Update : public ::testing::Test {
 public:
  void SetUp() override {
    // Each list has at least the 1000 rules an update demands, and together they have 3700.
    bodies_ = {list_body(1200, "base"), list_body(1000, "track"), list_body(1500, "ru")};
    serve_lists();
  }
  // Resets all three paths to status 200 with a declared length. A test that wants another answer
  // for one path must set it after this call.
  void serve_lists() {
    for (size_t i = 0; i < 3; ++i) server_.answer(path(i), {200, bodies_[i], true});
  }
  static std::string path(size_t i) { return "/list" + std::to_string(i) + ".txt"; }
  std::filesystem::path blocker_folder() const {
    return std::filesystem::path(temp_.path()) / "ru.kavri.app" / "content-blocker";
  }
  // The blocker receives files as a plain pointer, so a file system passed here must outlive it.
  // The callbacks capture the fixture and read now_ at each call.
  ContentBlocker::Options options(FileSystem* files = nullptr) {
    ContentBlocker::Options options;
    options.data_folder = [this]() -> Result<std::filesystem::path> {
      return std::filesystem::path(temp_.path()) / "ru.kavri.app";
    };
    options.clock = [this] { return now_; };
    options.files = files;
    options.make_client = make_curl_list_client;
    // The default names are kept because they appear in the stored text and in error messages, but
    // the addresses are replaced so that requests go to the loopback server.
    options.lists.clear();
    for (size_t i = 0; i < 3; ++i) {
      options.lists.push_back({default_filter_lists()[i].name, server_.url(path(i))});
    }
    return options;
  }
  // Rebuilds the stored text byte for byte: for each list in order an empty line, the subscription
  // header, the body as served and one more newline.
  std::string expected_filters() const {
    std::string out;
    for (size_t i = 0; i < 3; ++i) {
      out +=
          "\n! _kavri subscription: " + default_filter_lists()[i].name + "\n" + bodies_[i] + "\n";
    }
    return out;
  }
  // The stored pair must always describe itself: sizes and counts agree.
  void expect_consistent_pair() {
    std::string filters = read_file(blocker_folder() / "filters.txt");
    auto metadata = filter_metadata_from_json(read_file(blocker_folder() / "metadata.json"));
    // A failed assertion here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(metadata.ok());
    EXPECT_EQ(metadata->byte_count, filters.size());
    EXPECT_EQ(metadata->rule_count, count_filter_rules(filters));
  }

  ListServer server_;
  kavri::testing::TempFolder temp_;
  // The 125000000 nanoseconds are an eighth of a second and must show up as ".125" in the stored
  // time.
  Timestamp now_{kNow, 125000000};
  std::vector<std::string> bodies_;
};

TEST_F(Update, SuccessWritesTheExactPairAndInstallsTheEngine) {
  ContentBlocker blocker(options());
  // Taken before the update and held across it, to check at the end that installing a new engine
  // leaves this one alone.
  auto before = blocker.engine();
  ASSERT_TRUE(before.ok());
  // The count must survive the update, which is why the answer below expects blockedRequests to be
  // 1.
  blocker.count_blocked_request();
  auto answer = update_content_blocker_filters(blocker, false);
  ASSERT_TRUE(answer.ok()) << answer.error().message;

  const std::string filters = expected_filters();
  EXPECT_EQ(read_file(blocker_folder() / "filters.txt"), filters);
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(filters.rfind("\n! _kavri subscription: AdGuard Base filter\n", 0), 0u);
  FilterMetadata metadata{
      "2026-05-28T20:26:40.125+00:00",
      count_filter_rules(filters),
      filters.size(),
      {"AdGuard Base filter", "AdGuard Tracking Protection filter", "AdGuard Russian filter"}};
  EXPECT_EQ(format_rfc3339(now_, Rfc3339Form::kUtcOffset), metadata.updated_at);
  EXPECT_EQ(read_file(blocker_folder() / "metadata.json"), filter_metadata_to_json(metadata));
  // The sum is 1200 + 1000 + 1500; the title and subscription lines are comments and do not count.
  // The file holds only downloaded rules, whereas the answer adds the 23 built-in rules and their
  // 743 bytes, giving 3723.
  EXPECT_EQ(metadata.rule_count, 3700u);
  EXPECT_EQ(*answer,
            "{\"source\":\"downloaded\",\"ruleCount\":3723,\"byteCount\":" +
                std::to_string(filters.size() + 743) +
                ",\"updatedAt\":\"2026-05-28T20:26:40.125+00:00\",\"filterNames\":[\"AdGuard Base "
                "filter\",\"AdGuard Tracking Protection filter\",\"AdGuard Russian filter\"],"
                "\"blockedRequests\":1,\"updateRecommended\":false}");
  // The working files of the swap must be gone once it has succeeded.
  for (const char* name : {"filters.txt.next", "filters.txt.previous", "metadata.json.next",
                           "metadata.json.previous"}) {
    EXPECT_FALSE(std::filesystem::exists(blocker_folder() / name)) << name;
  }

  auto after = blocker.engine();
  ASSERT_TRUE(after.ok());
  // The first host is only in the third downloaded list; the second is blocked by the built-in
  // set, which stays in force after an update.
  EXPECT_TRUE((*after)->should_block("https://ru7.test/", "", RequestType::kImage));
  EXPECT_TRUE(
      (*after)->should_block("https://x.outbrain.com/", "https://a.test/", RequestType::kImage));
  // The engine handed out before the update keeps working with the lists it was built from.
  EXPECT_FALSE((*before)->should_block("https://ru7.test/", "", RequestType::kImage));

  // A later start loads the same pair.
  ContentBlocker restarted(options());
  EXPECT_EQ(restarted.status()->rule_count, 3723u);
  EXPECT_EQ(restarted.status()->source, "downloaded");
}

TEST_F(Update, AnErrorStatusOnOneListChangesNothing) {
  ContentBlocker first(options());
  ASSERT_TRUE(first.update_filters(true).ok());
  const std::string stored = read_file(blocker_folder() / "filters.txt");
  const std::string stored_metadata = read_file(blocker_folder() / "metadata.json");

  server_.answer(path(1), {404, "gone", true});
  // The first list now differs from the stored one, so saving it despite the later failure would
  // show in the file comparison.
  bodies_[0] = list_body(2000, "changed");
  serve_lists();
  // Must follow serve_lists(), which has just set this path back to 200.
  server_.answer(path(1), {404, "gone", true});
  const int third_before = server_.hits(path(2));
  // With the clock moved on, a wrongly saved update would also show as a new updated_at.
  now_.seconds += 10;
  ContentBlocker blocker(options());
  auto status_before = blocker.status();
  auto answer = blocker.update_filters(true);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "AdGuard Tracking Protection filter: HTTP status 404");
  // Lists are fetched in order and the first failure ends the update, so the third list gets no
  // further request.
  EXPECT_EQ(server_.hits(path(2)), third_before);
  EXPECT_EQ(read_file(blocker_folder() / "filters.txt"), stored);
  EXPECT_EQ(read_file(blocker_folder() / "metadata.json"), stored_metadata);
  EXPECT_EQ(blocker.status()->updated_at, status_before->updated_at);
}

TEST_F(Update, ListLimitsEachHaveTheirMessage) {
  struct Limit {
    const char* why;
    ListServer::Answer answer;
    std::string message;
  };
  const std::string name = "AdGuard Base filter";
  // Only the first list is bad in each case. The size cases are one byte over the limit, once with
  // the length declared and once found out while reading. In the encoding case 0xC3 needs a
  // continuation byte but is followed by "(", while the list has enough rules not to fail for that
  // reason.
  const std::vector<Limit> cases = {
      {"999 rules",
       {200, list_body(999, "a"), true},
       name + ": downloaded list contains too few rules"},
      {"comments do not count",
       {200, list_body(999, "a") + "! one\n! two\n[x]\n", true},
       name + ": downloaded list contains too few rules"},
      {"declared too large",
       {200, std::string(kMaxListBytes + 1, 'x'), true},
       name + ": filter list is too large"},
      {"undeclared too large",
       {200, std::string(kMaxListBytes + 1, 'x'), false},
       name + ": filter list is too large"},
      {"not UTF-8",
       {200, list_body(1000, "a") + "\xc3(\n", true},
       name + ": filter list is not valid UTF-8"},
      {"server error", {503, "busy", true}, name + ": HTTP status 503"},
  };
  for (const Limit& limit : cases) {
    server_.answer(path(0), limit.answer);
    ContentBlocker blocker(options());
    auto answer = blocker.update_filters(true);
    ASSERT_FALSE(answer.ok()) << limit.why;
    EXPECT_EQ(answer.error().message, limit.message) << limit.why;
    // No update has succeeded yet in this folder, so a refused one must leave no filters file at
    // all.
    EXPECT_FALSE(std::filesystem::exists(blocker_folder() / "filters.txt")) << limit.why;
    EXPECT_EQ(blocker.status()->source, "builtin") << limit.why;
  }
  // Exactly 1000 rule lines pass, and so does a list of the largest size.
  bodies_[0] = list_body(1000, "a", kMaxListBytes);
  serve_lists();
  // Set after serve_lists() so that it stays: a list of permitted size must also be accepted
  // without a declared length.
  server_.answer(path(1), {200, list_body(1000, "b"), false});
  ContentBlocker blocker(options());
  auto answer = blocker.update_filters(true);
  ASSERT_TRUE(answer.ok()) << answer.error().message;
}

TEST_F(Update, TheCombinedTextHasALimitToo) {
  // Each list alone passes, but the three together do not. The division drops at most 2 bytes and
  // the additions make 192, so the sum is at least 190 bytes over the limit.
  const size_t each = kMaxCombinedBytes / 3 + 64;
  for (size_t i = 0; i < 3; ++i) bodies_[i] = list_body(1000, "l" + std::to_string(i), each);
  serve_lists();
  ContentBlocker blocker(options());
  auto answer = blocker.update_filters(true);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "Combined content-filter list is too large");
  EXPECT_FALSE(std::filesystem::exists(blocker_folder() / "filters.txt"));
}

TEST_F(Update, FreshListsAreNotFetchedAgainUnlessForced) {
  ContentBlocker blocker(options());
  ASSERT_TRUE(blocker.update_filters(false).ok());
  const int hits = server_.total_hits();
  // One request per list.
  EXPECT_EQ(hits, 3);
  // Three days is below the seven-day limit, so the unforced update succeeds without a single
  // request.
  now_.seconds += 3 * 86400;
  auto fresh = blocker.update_filters(false);
  ASSERT_TRUE(fresh.ok());
  EXPECT_FALSE(fresh->update_recommended);
  EXPECT_EQ(server_.total_hits(), hits);
  // Now exactly seven days have passed since the fetch, and the limit is inclusive.
  now_.seconds += 4 * 86400;  // seven days in all
  ASSERT_TRUE(blocker.update_filters(false).ok());
  EXPECT_EQ(server_.total_hits(), hits + 3);
  // The lists were fetched at this very clock time, so only the force flag can cause these three
  // requests.
  ASSERT_TRUE(blocker.update_filters(true).ok());
  EXPECT_EQ(server_.total_hits(), hits + 6);
}

TEST_F(Update, ALeftoverNextFileIsRemovedFirst) {
  std::filesystem::create_directories(blocker_folder());
  // Neither leftover holds usable content; they stand for an earlier update that stopped halfway.
  std::ofstream(blocker_folder() / "filters.txt.next") << "half-written";
  std::ofstream(blocker_folder() / "metadata.json.previous") << "{";
  ContentBlocker blocker(options());
  ASSERT_TRUE(blocker.update_filters(true).ok());
  EXPECT_FALSE(std::filesystem::exists(blocker_folder() / "filters.txt.next"));
  EXPECT_FALSE(std::filesystem::exists(blocker_folder() / "metadata.json.previous"));
  EXPECT_EQ(read_file(blocker_folder() / "filters.txt"), expected_filters());
}

TEST_F(Update, AFailedSwapPutsTheOldPairBack) {
  ContentBlocker first(options());
  ASSERT_TRUE(first.update_filters(true).ok());
  const std::string stored = read_file(blocker_folder() / "filters.txt");
  const std::string stored_metadata = read_file(blocker_folder() / "metadata.json");
  // A different rule count in the third list makes a half-done swap visible both in the files and
  // in the status.
  bodies_[2] = list_body(3000, "newer");
  serve_lists();
  // Each name is the file whose move is refused: the old metadata on its way out, then the new
  // filters and the new metadata on their way in.
  for (const char* step : {"metadata.json", "filters.txt.next", "metadata.json.next"}) {
    // Declared before the blocker, so it is destroyed after the blocker that points to it.
    FailingRename files(step);
    ContentBlocker blocker(options(&files));
    auto before = blocker.status();
    auto answer = blocker.update_filters(true);
    ASSERT_FALSE(answer.ok()) << step;
    EXPECT_EQ(answer.error().message, "rename refused by the test") << step;
    EXPECT_EQ(read_file(blocker_folder() / "filters.txt"), stored) << step;
    EXPECT_EQ(read_file(blocker_folder() / "metadata.json"), stored_metadata) << step;
    // The rules in memory must stay the old ones as well, not only the files.
    EXPECT_EQ(blocker.status()->rule_count, before->rule_count) << step;
  }
}

TEST_F(Update, ConcurrentForcedUpdatesEndWithOneConsistentPair) {
  ContentBlocker blocker(options());
  std::vector<std::thread> threads;
  std::vector<bool> ok(4, false);
  for (size_t i = 0; i < ok.size(); ++i) {
    threads.emplace_back([&, i] { ok[i] = blocker.update_filters(true).ok(); });
  }
  for (std::thread& thread : threads) thread.join();
  for (bool each : ok) EXPECT_TRUE(each);
  // Four updates of three lists each: forced updates running at once do not share one download.
  EXPECT_EQ(server_.total_hits(), 12);
  expect_consistent_pair();
  EXPECT_EQ(read_file(blocker_folder() / "filters.txt"), expected_filters());
  // A blocker started from the files must agree with the one that ran the updates, so memory and
  // disk describe the same state.
  ContentBlocker restarted(options());
  EXPECT_EQ(restarted.status()->rule_count, blocker.status()->rule_count);
  EXPECT_EQ(restarted.status()->updated_at, blocker.status()->updated_at);
}

TEST_F(Update, AClientThatCannotBeBuiltAnswersItsError) {
  ContentBlocker::Options broken = options();
  // Fails before any list can be fetched; the command must pass the message on unchanged.
  broken.make_client = []() -> Result<std::unique_ptr<FilterListClient>> {
    return make_error("no HTTP client");
  };
  ContentBlocker blocker(std::move(broken));
  auto answer = update_content_blocker_filters(blocker, true);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "no HTTP client");
}

}  // namespace
}  // namespace kavri::content_blocker
