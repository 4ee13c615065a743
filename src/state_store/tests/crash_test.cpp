// A library write killed part-way (SIGKILL, as when the machine or the process dies) must leave
// the previous library whole: the transaction never committed, so the next opening rolls it
// back and the file passes SQLite's quick check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/testing/temp_folder.h"
#include "database_storage/tests/fake_placement.h"
#include "sqlite/schema.h"
#include "sqlite/statement.h"
#include "state_store/library_commands.h"
#include "state_store/library_load.h"
#include "state_store/tests/library_builders.h"

namespace kavri::store {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kKillAfterLogBytes = 4 * 1024 * 1024;

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_schema_ready(false);
    fake_.roots.roaming = temp_.file("data");
    PersistedState small = testing::valid_state();
    small.feeds = {testing::make_feed("kept")};
    small.articles = {testing::make_article("kept", "1", "2024-01-01", "kept body")};
    ASSERT_EQ(save_persisted_state(fake_.services, small).value(), "null");
    previous_ = load_persisted_state(fake_.services, true).value();
  }

  std::string wal() { return temp_.file("data/ru.kavri.app/kavri-v3.db-wal"); }

  // Runs WRITE in a child process and kills it once the write-ahead log has grown well past
  // what the previous library left there, while the transaction is still open.
  void kill_during(const std::function<Result<std::string>()>& write) {
    std::error_code ignored;
    std::uintmax_t start = fs::file_size(wal(), ignored);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto written = write();
      ::_exit(written.ok() ? 0 : 1);
    }
    bool killed = false;
    for (int waited = 0; waited < 120000 && !killed; ++waited) {
      std::error_code error;
      std::uintmax_t size = fs::file_size(wal(), error);
      if (!error && size > start + kKillAfterLogBytes) {
        ::kill(child, SIGKILL);
        killed = true;
      } else {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
          FAIL() << "the write ended before it could be killed";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
  }

  void expect_previous_library() {
    set_schema_ready(false);
    auto db = sqlite::Connection::open(temp_.file("data/ru.kavri.app/kavri-v3.db"),
                                       sqlite::OpenOptions{});
    ASSERT_TRUE(db.ok());
    auto check = sqlite::Statement::prepare(db.value(), "PRAGMA quick_check");
    ASSERT_TRUE(check->step().value());
    EXPECT_EQ(check->text(0).value(), "ok");
    EXPECT_EQ(load_persisted_state(fake_.services, true).value(), previous_);
  }

  // Articles of 4 KB bodies: some 20 MB to write in one transaction.
  static std::vector<Article> many_articles(const std::string& feed) {
    std::vector<Article> articles;
    for (int i = 0; i < 5000; ++i) {
      articles.push_back(testing::make_article(feed, std::to_string(i), "2024-02-01",
                                               std::string(4096, static_cast<char>('a' + i % 26))));
    }
    return articles;
  }

  kavri::testing::TempFolder temp_;
  storage::testing::FakePlacement fake_;
  std::string previous_;
};

TEST_F(CrashTest, AKilledFullSaveLeavesThePreviousLibrary) {
  PersistedState large = testing::valid_state();
  large.feeds = {testing::make_feed("big")};
  large.articles = many_articles("big");
  kill_during([&] { return save_persisted_state(fake_.services, large); });
  expect_previous_library();
}

TEST_F(CrashTest, AKilledChangeSetLeavesThePreviousLibrary) {
  PersistedChanges changes = testing::valid_changes();
  changes.upsert_feeds = {testing::make_feed("big")};
  changes.upsert_articles = many_articles("big");
  for (const Article& article : changes.upsert_articles) {
    ArticleBodyChange body;
    body.article_id = article.id;
    body.content = article.content;
    changes.upsert_article_bodies.push_back(body);
  }
  changes.delete_feed_ids = {"kept"};
  kill_during([&] { return apply_persisted_changes(fake_.services, changes); });
  expect_previous_library();
}

}  // namespace
}  // namespace kavri::store
