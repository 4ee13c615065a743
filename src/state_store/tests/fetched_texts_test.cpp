// The texts of fetched feeds kept for the change sets that name them: what a named body becomes,
// the refusal of one no longer kept, and when the texts are let go of.
#include "state_store/fetched_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavri::store {
namespace {

FetchedBody named(std::string article, std::uint64_t answer, std::uint64_t item) {
  return FetchedBody{std::move(article), answer, item};
}

PersistedChanges naming(std::vector<FetchedBody> bodies) {
  PersistedChanges changes;
  changes.fetched_bodies = std::move(bodies);
  return changes;
}

// Whether a change set naming BODY alone is resolved.
bool resolves(const FetchedTexts& texts, FetchedBody body) {
  PersistedChanges changes = naming({std::move(body)});
  return texts.resolve(changes).ok();
}

ArticleBodyChange carried(std::string article, std::string content, std::string reader) {
  ArticleBodyChange body;
  body.article_id = std::move(article);
  body.content = std::move(content);
  body.reader_html = std::move(reader);
  return body;
}

TEST(FetchedTextsTest, ANamedBodyGetsTheKeptTextAndNoReaderCopyAfterTheCarriedBodies) {
  FetchedTexts texts;
  const std::uint64_t first = texts.keep({"один", "два"});
  const std::uint64_t second = texts.keep({"три"});
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  PersistedChanges changes;
  changes.upsert_article_bodies = {carried("a", "своё", "<p>копия</p>")};
  changes.fetched_bodies = {named("b", second, 0), named("c", first, 1)};
  ASSERT_TRUE(texts.resolve(changes).ok());
  ASSERT_EQ(changes.upsert_article_bodies.size(), 3u);
  EXPECT_EQ(changes.upsert_article_bodies[0], carried("a", "своё", "<p>копия</p>"));
  EXPECT_EQ(changes.upsert_article_bodies[1], carried("b", "три", ""));
  EXPECT_EQ(changes.upsert_article_bodies[2], carried("c", "два", ""));
}

TEST(FetchedTextsTest, AChangeSetNamingATextNoLongerKeptIsRefusedUnchanged) {
  FetchedTexts texts;
  const std::uint64_t kept = texts.keep({"один"});
  const std::uint64_t released = texts.keep({"два"});
  texts.release(naming({named("x", released, 0)}));
  const struct {
    const char* what;
    FetchedBody body;
  } cases[] = {
      {"an answer never given", named("a", released + 10, 0)},
      {"an item past the answer's", named("a", kept, 1)},
      {"an answer a committed change set named", named("a", released, 0)},
  };
  for (const auto& gone : cases) {
    PersistedChanges changes = naming({named("c", kept, 0), gone.body});
    changes.upsert_article_bodies = {carried("b", "своё", "")};
    const PersistedChanges before = changes;
    Status resolved = texts.resolve(changes);
    ASSERT_FALSE(resolved.ok()) << gone.what;
    EXPECT_EQ(resolved.error().message.rfind(kFetchedTextGone, 0), 0u) << resolved.error().message;
    EXPECT_EQ(changes, before) << gone.what;
  }
}

TEST(FetchedTextsTest, OnlyTheAnswersACommittedChangeSetNamedAreLetGoOf) {
  FetchedTexts texts;
  const std::uint64_t first = texts.keep({"один"});
  const std::uint64_t second = texts.keep({"два"});
  const PersistedChanges committed = naming({named("a", first, 0)});
  // Resolving alone lets go of nothing: a write may still fail and the change set come again.
  EXPECT_TRUE(resolves(texts, named("a", first, 0)));
  EXPECT_TRUE(resolves(texts, named("a", first, 0)));
  texts.release(committed);
  EXPECT_FALSE(resolves(texts, named("a", first, 0)));
  PersistedChanges later = naming({named("b", second, 0)});
  ASSERT_TRUE(texts.resolve(later).ok());
  EXPECT_EQ(later.upsert_article_bodies.back().content, "два");
}

TEST(FetchedTextsTest, TheOldestAnswersGoPastTheBoundOfAnswersAndOfBytes) {
  FetchedTexts texts;
  const std::uint64_t oldest = texts.keep({"первый"});
  const std::uint64_t next = texts.keep({"второй"});
  for (std::size_t i = 2; i < FetchedTexts::kMaxAnswers; ++i) texts.keep({"ещё"});
  auto kept = [&](std::uint64_t answer) { return resolves(texts, named("a", answer, 0)); };
  EXPECT_TRUE(kept(oldest)) << "as many answers as the bound are kept";
  const std::uint64_t newest = texts.keep({"последний"});
  EXPECT_FALSE(kept(oldest));
  EXPECT_TRUE(kept(next));
  // An answer past the bound of bytes lets go of every older one, and is kept alone.
  const std::uint64_t larger = texts.keep({std::string(FetchedTexts::kMaxBytes + 1, 'b')});
  EXPECT_FALSE(kept(newest));
  EXPECT_TRUE(kept(larger));
}

}  // namespace
}  // namespace kavri::store
