// The database commands' lane under a long move: the commands queued behind the move hold no
// task worker, so the other commands go on, and the queued ones get the lock in their order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_pool.h"
#include "app/tests/dispatch_fixture.h"
#include "rss/article_text.h"
#include "rss/testing/network_fixture.h"
#include "sqlite/database_lock.h"

namespace kavri::app {
namespace {

using rss::testing::HttpRequest;
using rss::testing::HttpResponse;
using rss::testing::NetworkFixture;

constexpr const char* kFeed =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Лента</title>"
    "<link>http://feeds.example.com/</link><item><title>Первая</title>"
    "<link>http://feeds.example.com/1</link></item></channel></rss>";
// A feed with a body: the answer of a refresh leaves it out.
constexpr const char* kRefreshedFeed =
    "<?xml version=\"1.0\"?><rss version=\"2.0\" "
    "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel><title>Лента</title>"
    "<link>http://feeds.example.com/</link><item><title>Вторая</title>"
    "<link>http://feeds.example.com/2</link><content:encoded><![CDATA[<p>Текст дня.</p>  \n\n\n"
    "  <p>Конец.</p> Читать далее →]]></content:encoded></item></channel></rss>";

// The bound keeps a broken dispatcher from hanging the suite; a sound one meets every wait in
// well under a second, on a loaded machine too.
constexpr auto kPatience = std::chrono::seconds(120);

// What the commands answered, in the order they answered, and the move's hold on the lock.
struct Log {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> answers;  // label, answer text
  std::vector<std::string> answered_holding_lock;            // labels
  bool move_holds_lock = false;
  bool move_may_go_on = false;

  template <typename Predicate>
  bool wait(Predicate ready) {
    std::unique_lock hold(mutex);
    return changed.wait_for(hold, kPatience, ready);
  }
  bool answered(const std::string& label) {
    for (const auto& [seen, text] : answers) {
      if (seen == label) return true;
    }
    return false;
  }
  std::string answer_of(const std::string& label) {
    for (const auto& [seen, text] : answers) {
      if (seen == label) return text;
    }
    return {};
  }
};

class DatabaseLaneTest : public testing::DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    auto started = CommandPool::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    pool_ = std::move(started).value();
    live_ = std::make_unique<CommandServices>(CommandServices{
        .tasks = *pool_,
        .database = pool_->database_lane(),
        .clock = services_.clock,
        .placement = services_.placement,
        .network = net_.access(),
        .media = services_.media,
        .content_blocker = services_.content_blocker,
        .site_relay = services_.site_relay,
        .application = services_.application,
        .arm_watchdog = services_.arm_watchdog,
        .window_state = nullptr,
        .file_dialogs = services_.file_dialogs,
        .folder_dialog = services_.folder_dialog,
        .environment = services_.environment,
    });
  }

  void TearDown() override {
    // Whatever a failed check left waiting goes on, so that the pool drains.
    {
      std::lock_guard hold(log_.mutex);
      log_.move_may_go_on = true;
    }
    log_.changed.notify_all();
    pool_.reset();
    fake_.files.fail_when = nullptr;
    DispatchTest::TearDown();
  }

  // The answer of COMMAND with ARGUMENTS, sent when nothing else is on its way; the log is emptied.
  std::string answer_alone(const std::string& command, const std::string& arguments) {
    send(command, arguments, "alone");
    EXPECT_TRUE(log_.wait([&] { return log_.answered("alone"); })) << command;
    std::lock_guard hold(log_.mutex);
    std::string answer = log_.answer_of("alone");
    log_.answers.clear();
    return answer;
  }

  // The arguments of apply_persisted_changes with the lists RECORDS gives (the ids to delete are
  // none) and the settings as the library has them.
  std::string change_set(const std::string& records) {
    const std::string loaded = answer_alone("load_persisted_state", "{}");
    auto state = json::parse_value(loaded);
    EXPECT_TRUE(state.ok()) << loaded;
    if (!state.ok()) return "{}";
    // The store leaves these to the page until it has chosen them; a write needs them.
    json::Value& ui = *state.value().find("ui");
    ui.set("locale", "ru");
    ui.set("refreshIntervalMinutes", 30);
    return R"({"changes":{"deleteArticleIds":[],"deleteFeedIds":[],"deleteFolderIds":[],)" +
           records + R"(,"theme":null,"backup":)" +
           json::to_json_text(*state.value().find("backup")) + R"(,"ui":)" +
           json::to_json_text(ui) + "}}";
  }

  // Sends COMMAND with ARGUMENTS (JSON text) through the dispatcher; its answer joins the log,
  // and whether the database lock was held as it answered.
  void send(const std::string& command, const std::string& arguments, const std::string& label) {
    auto parsed = json::parse_value(arguments);
    ASSERT_TRUE(parsed.ok()) << arguments;
    Invocation invocation{command, std::move(parsed).value(), true,
                          Responder(command, [this, label](Answer answer) {
                            const bool held = database_lock().held();
                            {
                              std::lock_guard hold(log_.mutex);
                              log_.answers.emplace_back(label, testing::answer_text(answer));
                              if (held) log_.answered_holding_lock.push_back(label);
                            }
                            log_.changed.notify_all();
                          })};
    ASSERT_TRUE(invoke_dispatch(invocation, *live_));
  }

  NetworkFixture net_{[](const HttpRequest& request) {
    return HttpResponse(200, {{"Content-Type", "application/rss+xml"}},
                        request.target == "/refreshed" ? kRefreshedFeed : kFeed);
  }};
  Log log_;
  std::unique_ptr<CommandPool> pool_;
  std::unique_ptr<CommandServices> live_;
};

TEST_F(DatabaseLaneTest, AFeedFetchEndsWhileMoreDatabaseCommandsThanWorkersWaitBehindAMove) {
  send("load_persisted_state", "{}", "load");
  ASSERT_TRUE(log_.wait([&] { return log_.answered("load"); }));
  ASSERT_EQ(log_.answer_of("load").rfind("{\"folders\":[]", 0), 0u) << log_.answer_of("load");

  // The move stops at its write probe in the target folder, holding the lock, until let go.
  fake_.files.fail_when = [this](const std::string& operation, const std::string& path) {
    if (operation == "create_file" && path.find(".kavri-write-test-") != std::string::npos) {
      std::unique_lock hold(log_.mutex);
      log_.move_holds_lock = true;
      log_.changed.notify_all();
      log_.changed.wait(hold, [&] { return log_.move_may_go_on; });
    }
    return 0;
  };
  send("relocate_database", R"({"directory":")" + chosen_ + "\"}", "move");
  ASSERT_TRUE(log_.wait([&] { return log_.move_holds_lock; }));
  EXPECT_TRUE(database_lock().held());

  std::vector<std::string> queued;
  for (std::size_t i = 0; i < kCommandWorkers + 4; ++i) {
    const std::string label = "database " + std::to_string(i);
    if (i % 3 == 0) send("get_database_location", "{}", label);
    if (i % 3 == 1) send("load_article_body", R"({"articleId":"a1"})", label);
    if (i % 3 == 2) send("get_stored_reader_cache_bytes", "{}", label);
    queued.push_back(label);
  }
  send("fetch_feed",
       R"({"url":")" + net_.url("/feed") +
           R"(","etag":"","lastModified":"",)"
           R"("force":false})",
       "feed");
  // A command whose arguments cannot be read answers at once: it never waits for the lock.
  send("load_article_body", R"({"articleId":7})", "unreadable");

  EXPECT_TRUE(log_.wait([&] { return log_.answered("feed") && log_.answered("unreadable"); }))
      << "the feed fetch and the unreadable command waited behind the database commands";
  {
    std::lock_guard hold(log_.mutex);
    EXPECT_EQ(log_.answer_of("feed").rfind("{", 0), 0u) << log_.answer_of("feed");
    EXPECT_EQ(log_.answer_of("unreadable").rfind("error: invalid args `articleId`", 0), 0u)
        << log_.answer_of("unreadable");
    for (const std::string& label : queued) {
      EXPECT_FALSE(log_.answered(label)) << label << " answered while the move held the lock";
    }
    EXPECT_FALSE(log_.answered("move"));
    log_.move_may_go_on = true;
  }
  log_.changed.notify_all();

  ASSERT_TRUE(log_.wait([&] { return log_.answers.size() == queued.size() + 4; }));
  std::lock_guard hold(log_.mutex);
  std::vector<std::string> database_order;
  for (const auto& [label, text] : log_.answers) {
    if (label == "move" || label.starts_with("database ")) database_order.push_back(label);
  }
  std::vector<std::string> sent_order{"move"};
  sent_order.insert(sent_order.end(), queued.begin(), queued.end());
  EXPECT_EQ(database_order, sent_order) << "the lock goes to the commands in the order sent";
  EXPECT_NE(log_.answer_of("move").find(chosen_ + "/kavri-v3.db"), std::string::npos)
      << log_.answer_of("move");
  // The commands after the move find the database at its new place.
  EXPECT_NE(log_.answer_of("database 0").find(chosen_ + "/kavri-v3.db"), std::string::npos)
      << log_.answer_of("database 0");
}

TEST_F(DatabaseLaneTest, AChangeSetIsAnsweredOnceCommittedAndTheNextCommandWaitsForItsClose) {
  const std::string changes = change_set(
      R"("upsertFolders":[{"id":"z","name":"Zeta","position":0,"createdAt":"2024-01-01"}],)"
      R"("upsertFeeds":[],"upsertArticles":[],"upsertArticleBodies":[])");
  send("apply_persisted_changes", changes, "write");
  send("load_persisted_state", "{}", "load after");
  ASSERT_TRUE(log_.wait([&] { return log_.answered("load after"); }));
  std::lock_guard hold(log_.mutex);
  EXPECT_EQ(log_.answer_of("write"), "null");
  // The write answered while it still held the lock (its connection not yet let go of); the
  // load after it took the lock only once the write had let go of it, and finds the folder.
  EXPECT_EQ(log_.answered_holding_lock, std::vector<std::string>{"write"});
  EXPECT_NE(log_.answer_of("load after").find(R"("id":"z")"), std::string::npos)
      << log_.answer_of("load after");
}

TEST_F(DatabaseLaneTest, AFetchedArticleIsNamedByItsAnswerUntilAWriteHasStoredIt) {
  store::FetchedTexts texts;
  live_->fetched_texts = &texts;
  const std::string fetched =
      answer_alone("fetch_feed", R"({"url":")" + net_.url("/feed") +
                                     R"(","etag":"","lastModified":"","force":true})");
  auto answer = json::parse_value(fetched);
  ASSERT_TRUE(answer.ok()) << fetched;
  const json::Value* kept = answer.value().find("keptTexts");
  ASSERT_NE(kept, nullptr) << fetched;
  const json::Value& item = answer.value().find("items")->as_array().at(0);
  ASSERT_FALSE(item.find("content")->as_string().empty());
  const std::string feed =
      R"({"id":"f","name":"Лента","url":"http://feeds.example.com/feed","siteUrl":"",)"
      R"("folderId":"","icon":"news","color":"#075bd8","faviconUrl":"","useFavicon":false,)"
      R"("status":"ok","lastUpdated":"2024-01-01T00:00:00Z","historyPage":1,)"
      R"("historyExhausted":false,"subscribed":true,"etag":"","lastModified":""})";
  auto naming = [&](const std::string& id) {
    return change_set(R"("upsertFolders":[],"upsertFeeds":[)" + feed +
                      R"(],"upsertArticles":[],"upsertArticleBodies":[],)"
                      R"("fetchedArticles":[{"articleId":")" +
                      id + R"(","feedId":"f","answer":)" + json::to_json_text(*kept) +
                      R"(,"item":0,"read":true,"favoriteAt":null,"readLaterAt":null}])");
  };
  EXPECT_EQ(answer_alone("apply_persisted_changes", naming("f:1")), "null");
  const std::string loaded = answer_alone("load_persisted_state", R"({"includeAllBodies":true})");
  auto library = json::parse_value(loaded);
  ASSERT_TRUE(library.ok()) << loaded;
  const auto& articles = library.value().find("articles")->as_array();
  ASSERT_EQ(articles.size(), 1u) << loaded;
  EXPECT_EQ(articles[0].find("id")->as_string(), "f:1");
  EXPECT_TRUE(articles[0].find("read")->as_bool());
  for (const char* field : {"title", "url", "publishedAt", "excerpt", "content", "imageUrl"}) {
    EXPECT_EQ(json::to_json_text(*articles[0].find(field)), json::to_json_text(*item.find(field)))
        << field;
  }
  // The write stored that answer's new articles: a change set naming it again is refused whole,
  // before anything of it is written, so that the page sends it with the texts.
  EXPECT_EQ(answer_alone("apply_persisted_changes", naming("f:2"))
                .rfind("error: " + std::string(store::kFetchedTextGone), 0),
            0u);
  EXPECT_EQ(answer_alone("load_article_body", R"({"articleId":"f:2"})"), "null");
}

TEST_F(DatabaseLaneTest, ARefreshsAnswerLeavesTheBodiesOutAndTheWriteStoresThemCleaned) {
  store::FetchedTexts texts;
  live_->fetched_texts = &texts;
  const std::string fetched = answer_alone(
      "fetch_feed", R"({"url":")" + net_.url("/refreshed") +
                        R"(","etag":"","lastModified":"","force":true,"leaveBodies":true})");
  auto answer = json::parse_value(fetched);
  ASSERT_TRUE(answer.ok()) << fetched;
  const json::Value* kept = answer.value().find("keptTexts");
  ASSERT_NE(kept, nullptr) << fetched;
  const std::string number = json::to_json_text(*kept);
  const json::Value& item = answer.value().find("items")->as_array().at(0);
  EXPECT_EQ(item.find("content"), nullptr) << fetched;
  EXPECT_NE(item.find("excerpt"), nullptr) << fetched;
  // What the page stores of that body: the body another fetch carries, cleaned as the page does
  // (article_text_test.cpp holds the cases of that clean-up; the feed parser leaves it little).
  const std::string whole =
      answer_alone("fetch_feed", R"({"url":")" + net_.url("/refreshed") +
                                     R"(","etag":"","lastModified":"","force":true})");
  auto carried = json::parse_value(whole);
  ASSERT_TRUE(carried.ok()) << whole;
  const std::string raw =
      carried.value().find("items")->as_array().at(0).find("content")->as_string();
  const std::string cleaned = rss::clean_article_text(raw);
  ASSERT_FALSE(cleaned.empty());
  const std::string places = R"({"answers":[)" + number + "," + number + R"(],"items":[0,1]})";
  EXPECT_EQ(answer_alone("load_fetched_bodies", places),
            "[" + json::to_json_text(cleaned) + ",null]");
  // The page cleaned the row's title into another text: the row goes, the body is named.
  const std::string row =
      R"({"id":"f:2","feedId":"f","title":"Своя","url":"http://feeds.example.com/2",)"
      R"("publishedAt":"","excerpt":"","content":"","imageUrl":"","readerHtml":"",)"
      R"("readerTitle":"","readerByline":"","readerSiteName":"","readerFetchedAt":"",)"
      R"("read":false,"favoriteAt":null,"readLaterAt":null})";
  const std::string feed =
      R"({"id":"f","name":"Лента","url":"http://feeds.example.com/feed","siteUrl":"",)"
      R"("folderId":"","icon":"news","color":"#075bd8","faviconUrl":"","useFavicon":false,)"
      R"("status":"ok","lastUpdated":"2024-01-01T00:00:00Z","historyPage":1,)"
      R"("historyExhausted":false,"subscribed":true,"etag":"","lastModified":""})";
  EXPECT_EQ(answer_alone("apply_persisted_changes",
                         change_set(R"("upsertFolders":[],"upsertFeeds":[)" + feed +
                                    R"(],"upsertArticles":[)" + row +
                                    R"(],"upsertArticleBodies":[],"fetchedArticles":[)"
                                    R"({"articleId":"f:2","feedId":"f","answer":)" +
                                    number +
                                    R"(,"item":0,"read":false,"favoriteAt":null,)"
                                    R"("readLaterAt":null,"rowCarried":true}])")),
            "null");
  const std::string body = answer_alone("load_article_body", R"({"articleId":"f:2"})");
  auto stored = json::parse_value(body);
  ASSERT_TRUE(stored.ok()) << body;
  EXPECT_EQ(stored.value().find("content")->as_string(), cleaned);
  const std::string loaded = answer_alone("load_persisted_state", "{}");
  EXPECT_NE(loaded.find(R"("title":"Своя")"), std::string::npos) << loaded;
  // Stored, the body is let go of.
  EXPECT_EQ(answer_alone("load_fetched_bodies", places), "[null,null]");
}

}  // namespace
}  // namespace kavri::app
