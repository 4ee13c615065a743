#include "state_store/reader_copies.h"

#include <gtest/gtest.h>

#include <limits>

#include "state_store/tests/store_test_db.h"

namespace kavri::store {
namespace {

using testing::StoreTestDb;

class ReaderCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.exec(
        "INSERT INTO feeds (id, name, url, site_url, last_updated) VALUES ('f', 'F', 'u', "
        "'s', 't')");
  }

  // An article published at PUBLISHED with a body whose reader copy is HTML (and TITLE), fetched
  // at FETCHED; SAVED makes it a favourite.
  void article(const std::string& id, const std::string& published, const std::string& html,
               const std::string& fetched, bool saved = false, const std::string& title = "") {
    store_.exec(
        "INSERT INTO articles (id, feed_id, title, url, published_at, excerpt, "
        "favorite_at) VALUES ('" +
        id + "', 'f', 't', 'u', '" + published + "', 'e', " + (saved ? "'2024'" : "NULL") + ")");
    store_.exec(
        "INSERT INTO article_bodies (article_id, content, reader_html, reader_title, "
        "reader_fetched_at) VALUES ('" +
        id + "', 'the content', '" + html + "', '" + title + "', '" + fetched + "')");
  }

  std::int64_t measure() { return measure_reader_copies(store_.db()).value(); }
  std::string html(const std::string& id) {
    return store_.value("SELECT reader_html FROM article_bodies WHERE article_id = '" + id + "'");
  }

  StoreTestDb store_;
};

TEST_F(ReaderCopiesTest, CountsUnsavedCopiesInCharacters) {
  EXPECT_EQ(measure(), 0);
  article("a", "2024-01-01", "", "");  // content only: counts 0
  EXPECT_EQ(measure(), 0);
  article("b", "2024-01-02", "Привет", "");  // six characters, twelve bytes
  EXPECT_EQ(measure(), 64 + 2 * 6);
  article("c", "2024-01-03", "abc", "2024-05-05", false, "t");
  EXPECT_EQ(measure(), 76 + 64 + 2 * (3 + 1 + 10));
  article("saved", "2024-01-04", "a long saved copy", "", true);
  store_.exec("UPDATE articles SET read_later_at = '2024' WHERE id = 'c'");
  EXPECT_EQ(measure(), 76);
}

TEST_F(ReaderCopiesTest, ClearsUnsavedCopiesOrAllOfThem) {
  article("a", "2024-01-01", "x", "");
  article("saved", "2024-01-02", "y", "", true);
  ASSERT_TRUE(clear_reader_copies(store_.db(), false).ok());
  EXPECT_EQ(html("a"), "");
  EXPECT_EQ(html("saved"), "y");
  ASSERT_TRUE(clear_reader_copies(store_.db(), true).ok());
  EXPECT_EQ(html("saved"), "");
  EXPECT_EQ(store_.column("SELECT content FROM article_bodies"),
            (std::vector<std::string>{"the content", "the content"}));
}

TEST_F(ReaderCopiesTest, TrimsTheOldestCopiesFirstUntilTheRestFits) {
  // Ten characters of HTML, and the fetch time counts too.
  const std::int64_t dated = 64 + 2 * (10 + 10);
  const std::int64_t undated = 64 + 2 * 10;
  article("old", "2024-01-01", "0123456789", "2024-03-01");
  article("new", "2024-01-02", "0123456789", "2024-06-01");
  // No fetch time: the publication time stands for its age, the oldest of all.
  article("undated", "2023-12-31", "0123456789", "");
  article("saved", "2020-01-01", "0123456789", "", true);
  auto trim = [&](std::int64_t maximum, std::int64_t browser, const std::string& keep) {
    return trim_reader_copies(store_.db(), maximum, browser, keep).value();
  };
  EXPECT_EQ(trim(std::numeric_limits<std::int64_t>::max(), 0, ""), 2 * dated + undated);
  EXPECT_EQ(trim(2 * dated + 500, 500, ""), 2 * dated);
  EXPECT_EQ(html("undated"), "");
  EXPECT_EQ(html("old"), "0123456789");
  // The protected copy is skipped and still counted; the walk goes on past it.
  EXPECT_EQ(trim(dated, 0, "old"), dated);
  EXPECT_EQ(html("old"), "0123456789");
  EXPECT_EQ(html("new"), "");
  // A browser cache above the maximum leaves no budget; negative values count as 0.
  EXPECT_EQ(trim(-5, -7, "nothing"), 0);
  EXPECT_EQ(html("old"), "");
  EXPECT_EQ(html("saved"), "0123456789");
}

TEST(ReaderCopies, FailWithTheDriversTextWithoutTheTables) {
  StoreTestDb store(false);
  auto measured = measure_reader_copies(store.db());
  ASSERT_FALSE(measured.ok());
  EXPECT_EQ(measured.error().message,
            "error returned from database: (code: 1) no such table: article_bodies");
  EXPECT_FALSE(trim_reader_copies(store.db(), 0, 0, "").ok());
  EXPECT_FALSE(clear_reader_copies(store.db(), true).ok());
}

}  // namespace
}  // namespace kavri::store
