// Loading the stored pair, the built-in state and the status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "base/testing/temp_folder.h"
#include "content_blocker/builtin_filters.h"
#include "content_blocker/commands.h"
#include "content_blocker/content_blocker.h"
#include "content_blocker/filter_metadata.h"
#include "content_blocker/rule_counter.h"

namespace kavri::content_blocker {
namespace {

// In UTC this is 2026-05-28T20:26:40; the ages in the clock test are offsets from it.
constexpr int64_t kNow = 1780000000;  // a fixed "now" for every test

// Gives each test its own temporary data folder and a clock it can move. Tests put files into the
// folder first and then build a blocker on it, so what is checked is how the stored files are
// loaded.
class StoredPair : public ::testing::Test {
 public:
  std::filesystem::path folder() const {
    return std::filesystem::path(temp_.path()) / "ru.kavri.app";
  }
  // Only computes the path. The folder does not exist until write() or the blocker creates it,
  // which the first test depends on.
  std::filesystem::path blocker_folder() const { return folder() / "content-blocker"; }

  // Both callbacks capture the fixture, so a blocker must not outlive it. The clock reads now_ at
  // each call, so changing now_ also affects a blocker that has already been built.
  ContentBlocker::Options options() {
    ContentBlocker::Options options;
    options.data_folder = [this]() -> Result<std::filesystem::path> { return folder(); };
    options.clock = [this] { return now_; };
    return options;
  }
  // The folder is created first because ofstream does not create directories. Binary mode keeps
  // the size equal to bytes.size(), and the temporary stream closes at the end of the statement,
  // so the data is on file before a blocker loads it.
  void write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(blocker_folder());
    std::ofstream(blocker_folder() / name, std::ios::binary) << bytes;
  }
  // Writes both files with metadata computed from the filters themselves. The deltas are added to
  // the true counts: 0 and 0 give a matching pair, while a byte delta of 1 claims one byte more
  // than the file holds.
  void write_pair(const std::string& filters, const std::string& updated_at, int64_t rule_delta,
                  int64_t byte_delta, std::vector<std::string> names = {"List"}) {
    FilterMetadata metadata;
    metadata.updated_at = updated_at;
    metadata.rule_count = count_filter_rules(filters) + rule_delta;
    metadata.byte_count = filters.size() + byte_delta;
    metadata.filter_names = std::move(names);
    write("filters.txt", filters);
    write("metadata.json", filter_metadata_to_json(metadata));
  }
  // Builds a new blocker at each call, so the answer comes from the files as they are now and not
  // from a state loaded earlier.
  ContentBlockerStatus status() {
    ContentBlocker blocker(options());
    auto status = blocker.status();
    EXPECT_TRUE(status.ok());
    return *status;
  }

  kavri::testing::TempFolder temp_;
  Timestamp now_{kNow, 0};
};

TEST_F(StoredPair, NoFolderGivesTheBuiltInSetAndCreatesTheFolder) {
  ContentBlocker blocker(options());
  auto json = get_content_blocker_status(blocker);
  ASSERT_TRUE(json.ok());
  // The whole text is compared, which also fixes the key order and requires a null, not an empty
  // string, for a set that was never downloaded.
  EXPECT_EQ(*json,
            "{\"source\":\"builtin\",\"ruleCount\":23,\"byteCount\":743,\"updatedAt\":null,"
            "\"filterNames\":[\"_kavri built-in filter\"],\"blockedRequests\":0,"
            "\"updateRecommended\":true}");
  EXPECT_TRUE(std::filesystem::is_directory(blocker_folder()));
  EXPECT_EQ(count_filter_rules(kBuiltinFilters), 23u);
  EXPECT_EQ(kBuiltinFilters.size(), 743u);
  auto engine = blocker.engine();
  ASSERT_TRUE(engine.ok());
  // The same ad domain is blocked when another site asks for it and allowed when the page is on
  // that domain.
  EXPECT_TRUE((*engine)->should_block("https://stats.g.doubleclick.net/x", "https://news.test/",
                                      RequestType::kScript));
  EXPECT_FALSE((*engine)->should_block("https://ad.doubleclick.net/x", "https://doubleclick.net/",
                                       RequestType::kScript));
}

TEST_F(StoredPair, AnInconsistentOrUnreadablePairGivesTheBuiltInSet) {
  const std::string filters = "! list\n||tracker.test^\n##.ad\n";
  // Each case breaks the pair in its own way through make, and why names the case in the failure
  // message.
  struct Broken {
    const char* why;
    std::function<void(StoredPair&)> make;
  };
  const std::vector<Broken> cases = {
      {"filters only", [&](StoredPair& t) { t.write("filters.txt", filters); }},
      {"metadata only",
       [&](StoredPair& t) {
         // A matching pair is written before one half is removed, so the missing filters file is
         // the only thing wrong.
         t.write_pair(filters, "2026-01-01T00:00:00+00:00", 0, 0);
         std::filesystem::remove(t.blocker_folder() / "filters.txt");
       }},
      {"byte count one over",
       [&](StoredPair& t) { t.write_pair(filters, "2026-01-01T00:00:00+00:00", 0, 1); }},
      {"rule count differs",
       [&](StoredPair& t) { t.write_pair(filters, "2026-01-01T00:00:00+00:00", 1, 0); }},
      {"no names",
       [&](StoredPair& t) { t.write_pair(filters, "2026-01-01T00:00:00+00:00", 0, 0, {}); }},
      {"fractional rule count",
       [&](StoredPair& t) {
         t.write("filters.txt", filters);
         t.write("metadata.json",
                 R"({"updatedAt":"x","ruleCount":2.0,"byteCount":30,"filterNames":["L"]})");
       }},
      {"negative rule count",
       [&](StoredPair& t) {
         t.write("filters.txt", filters);
         t.write("metadata.json",
                 R"({"updatedAt":"x","ruleCount":-2,"byteCount":30,"filterNames":["L"]})");
       }},
      {"missing key",
       [&](StoredPair& t) {
         t.write("filters.txt", filters);
         t.write("metadata.json", R"({"updatedAt":"x","ruleCount":2,"filterNames":["L"]})");
       }},
      {"text after the object",
       [&](StoredPair& t) {
         // Appending leaves the valid object in place, so the text behind it is the only reason to
         // refuse the file.
         t.write_pair(filters, "2026-01-01T00:00:00+00:00", 0, 0);
         std::ofstream(t.blocker_folder() / "metadata.json", std::ios::app) << " {}";
       }},
      {"filters not UTF-8",
       [&](StoredPair& t) {
         // The counts are taken from these same bytes and agree with them, which leaves the
         // encoding as the fault.
         t.write_pair("||a.test^\n\xff\xfe\n", "2026-01-01T00:00:00+00:00", 0, 0);
       }},
  };
  for (const Broken& broken : cases) {
    // Starts each case from nothing. Otherwise a file from the case before could complete a pair
    // that is meant to be half missing.
    std::filesystem::remove_all(blocker_folder());
    broken.make(*this);
    ContentBlockerStatus s = status();
    EXPECT_EQ(s.source, "builtin") << broken.why;
    // Exactly 23 shows that no stored rule was added to the built-in ones.
    EXPECT_EQ(s.rule_count, 23u) << broken.why;
  }
}

TEST_F(StoredPair, AFileLargerThanAnUpdateWritesIsNotRead) {
  std::filesystem::create_directories(blocker_folder());
  const uint64_t size = kMaxCombinedBytes + 1;
  int fd = ::open((blocker_folder() / "filters.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file this way gives it the wanted size, one byte over the limit, without
  // building that much text in memory.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
  // The byte count equals the real file size, so a size mismatch cannot be what refuses this pair.
  FilterMetadata metadata{"2026-01-01T00:00:00+00:00", 1, size, {"L"}};
  write("metadata.json", filter_metadata_to_json(metadata));
  EXPECT_EQ(status().source, "builtin");
}

TEST_F(StoredPair, AValidPairIsLoadedWithTheBuiltInSet) {
  std::string filters = "\n! _kavri subscription: L\n";
  for (int i = 0; i < 50000; ++i) filters += "||h" + std::to_string(i) + ".test^\n";
  // The padding is one comment line, so it adds bytes but no rules. The 50000 rule lines take
  // 738890 bytes, which keeps the subtraction on the next line above zero; a text over 1000000
  // bytes would make it wrap.
  filters += "!";
  filters.append(1000000 - filters.size(), 'x');
  ASSERT_EQ(filters.size(), 1000000u);
  write_pair(filters, "2026-05-28T00:00:00+00:00", 0, 0, {"One", "Two"});
  ContentBlocker blocker(options());
  auto s = blocker.status();
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->source, "downloaded");
  // The status adds the built-in set to the stored one: 50000 + 23 rules, and 1000000 + 743 bytes
  // in the next check.
  EXPECT_EQ(s->rule_count, 50023u);
  EXPECT_EQ(s->byte_count, 1000743u);
  EXPECT_EQ(s->updated_at, "2026-05-28T00:00:00+00:00");
  EXPECT_EQ(s->filter_names, (std::vector<std::string>{"One", "Two"}));
  auto engine = blocker.engine();
  ASSERT_TRUE(engine.ok());
  // This host comes from the last rule of the stored list, so the file was used to its end. The
  // host checked after it is not in the stored list and must come from the built-in set.
  EXPECT_TRUE((*engine)->should_block("https://h49999.test/", "", RequestType::kImage));
  EXPECT_TRUE(
      (*engine)->should_block("https://x.taboola.com/", "https://a.test/", RequestType::kImage));
}

TEST_F(StoredPair, UpdateRecommendedFollowsTheClock) {
  const std::string filters = "||tracker.test^\n";
  struct Age {
    std::string updated_at;
    bool recommended;
  };
  // The limit is seven days, 604800 seconds, and is inclusive: that exact age recommends an update
  // and one second less does not. Text that is not a full RFC 3339 time also recommends one, while
  // a time in the future does not.
  const std::vector<Age> cases = {
      {"never", true},
      {"2026-05-28", true},
      {format_rfc3339(Timestamp{kNow - 604800, 0}, Rfc3339Form::kUtcOffset), true},
      {format_rfc3339(Timestamp{kNow - 604799, 0}, Rfc3339Form::kUtcOffset), false},
      {format_rfc3339(Timestamp{kNow + 86400, 0}, Rfc3339Form::kUtcOffset), false},
  };
  for (const Age& age : cases) {
    write_pair(filters, age.updated_at, 0, 0);
    ContentBlockerStatus s = status();
    // A date that cannot be read does not make the pair invalid; its rules are still loaded.
    EXPECT_EQ(s.source, "downloaded") << age.updated_at;
    EXPECT_EQ(s.update_recommended, age.recommended) << age.updated_at;
  }
  // Starts one second short of the limit, so a single tick on the same blocker must change the
  // answer.
  write_pair(filters, format_rfc3339(Timestamp{kNow - 604799, 0}, Rfc3339Form::kUtcOffset), 0, 0);
  ContentBlocker blocker(options());
  ASSERT_FALSE(blocker.status()->update_recommended);
  now_.seconds += 1;  // the status always follows the clock, not the loaded state
  EXPECT_TRUE(blocker.status()->update_recommended);
}

TEST_F(StoredPair, BlockedRequestsFollowTheCounter) {
  ContentBlocker blocker(options());
  blocker.count_blocked_request();
  blocker.count_blocked_request();
  EXPECT_EQ(blocker.status()->blocked_requests, 2u);
  blocker.reset_blocked_requests();
  // Counting once more after the reset shows that the counter starts again from zero and still
  // runs.
  blocker.count_blocked_request();
  EXPECT_EQ(blocker.status()->blocked_requests, 1u);
}

TEST_F(StoredPair, APathFailureGivesTheBuiltInSet) {
  // Only the folder callback is replaced; the error it returns must not reach the caller of
  // status().
  ContentBlocker::Options broken = options();
  broken.data_folder = []() -> Result<std::filesystem::path> {
    return make_error("no data folder");
  };
  ContentBlocker blocker(std::move(broken));
  EXPECT_EQ(blocker.status()->source, "builtin");
}

TEST(SiblingPath, AppendsTheSuffixToTheFileName) {
  auto next = filter_file_sibling_path("/data/content-blocker/filters.txt", "next");
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->string(), "/data/content-blocker/filters.txt.next");
  // The first path ends in a slash and so has no file name to extend; the second is not valid
  // UTF-8.
  for (const char* bad : {"/data/content-blocker/", "/data/\xff\xfe.txt"}) {
    auto refused = filter_file_sibling_path(bad, "next");
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().message, "Invalid content-blocker cache path");
  }
}

}  // namespace
}  // namespace kavri::content_blocker
