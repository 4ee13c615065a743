// The host's clean-up of fetched bodies against the page's: the table of cases both sides read
// (article_text_cases.json, also read by ui/src/library/textCleanup.test.ts).
#include "rss/article_text.h"

#include <gtest/gtest.h>

#include <string>

#include "base/testing/repository_data.h"
#include "json/json.h"

namespace kavri::rss {
namespace {

TEST(ArticleTextTest, CleansEveryCaseOfTheTableThePageIsTestedWith) {
  const auto text = kavri::testing::read_repository_file("src/rss/tests/article_text_cases.json");
  ASSERT_TRUE(text.ok()) << text.error().message;
  auto cases = json::parse_value(*text);
  ASSERT_TRUE(cases.ok()) << cases.error().message;
  ASSERT_FALSE(cases.value().as_array().empty());
  for (const json::Value& c : cases.value().as_array()) {
    EXPECT_EQ(clean_article_text(c.find("text")->as_string()), c.find("cleaned")->as_string())
        << c.find("name")->as_string();
  }
}

// The page reads the host's texts as JavaScript strings, in which an ill-formed sequence is a
// replacement character: it is cleaned as one, on one line or on many.
TEST(ArticleTextTest, IllFormedUtf8IsCleanedAsItsReplacement) {
  EXPECT_EQ(clean_article_text(" a \xFF "), "a \xEF\xBF\xBD");
  EXPECT_EQ(clean_article_text("a\xC3 \n\n\n b Read more"), "a\xEF\xBF\xBD\n\nb");
}

// A clean-up that went back over the text for each character would take minutes here.
TEST(ArticleTextTest, MegabytesOfWhiteSpaceAndMarksCleanInOnePass) {
  const std::string spaces(2 * 1024 * 1024, ' ');
  const std::string marks(1024 * 1024, '!');
  // Compared as flags: a failure must not print megabytes.
  EXPECT_TRUE(clean_article_text("start" + spaces) == "start");
  EXPECT_TRUE(clean_article_text("a\n" + spaces + "\n\n\n" + spaces + "b") == "a\n\nb");
  EXPECT_TRUE(clean_article_text("x Read more" + spaces) == "x");
  EXPECT_TRUE(clean_article_text("x" + marks + " Read more") == "x" + marks);
}

}  // namespace
}  // namespace kavri::rss
