// The texts of fetched feeds kept for the change sets that name them: what a named article
// becomes, the refusal of one no longer kept, and when the texts are let go of.
#include "state_store/fetched_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kavri::store {
namespace {

// The title also goes into the address and the excerpt, so texts taken from the wrong item show up
// in a comparison. The time and the image are the same for every item. The fields are filled by
// position, so their order must follow KeptItem.
KeptItem item(const std::string& title, std::string content) {
  return KeptItem{title,
                  "https://example.com/" + title,
                  "2024-01-01T00:00:00Z",
                  "анонс " + title,
                  std::move(content),
                  "https://example.com/i.png"};
}

// ANSWER is the number that keep() gave, and ITEM the zero-based place in the list kept under it.
// The marks and row_carried stay at their defaults until a test sets them.
FetchedArticle named(std::string article, std::uint64_t answer, std::uint64_t item) {
  FetchedArticle named;
  named.article_id = std::move(article);
  named.feed_id = "f";
  named.answer = answer;
  named.item = item;
  return named;
}

PersistedChanges naming(std::vector<FetchedArticle> articles) {
  PersistedChanges changes;
  changes.fetched_articles = std::move(articles);
  return changes;
}

// Whether a change set naming ARTICLE alone is resolved.
bool resolves(const FetchedTexts& texts, FetchedArticle article) {
  // resolve() edits the change set it is given, so a throwaway one is built here. TEXTS is const,
  // so a test can ask repeatedly without letting go of anything.
  PersistedChanges changes = naming({std::move(article)});
  return texts.resolve(changes).ok();
}

// The records as JSON text, which a failed comparison shows readably.
template <typename R>
std::string text(const std::vector<R>& records) {
  // One line per record in list order, so a comparison also catches a wrong order or a missing
  // record.
  std::string out;
  for (const R& record : records) json::append_record(out, record), out += "\n";
  return out;
}

ArticleBodyChange carried(std::string article, std::string content, std::string reader) {
  ArticleBodyChange body;
  body.article_id = std::move(article);
  body.content = std::move(content);
  body.reader_html = std::move(reader);
  return body;
}

TEST(FetchedTextsTest, ANamedArticleGetsTheItemsTextsWithItsMarksAfterWhatIsCarried) {
  FetchedTexts texts;
  // Two answers, the first with two items, so that both the answer number and the item index
  // matter in what follows.
  const std::uint64_t first = texts.keep({item("один", "<p>1</p>"), item("два", "<p>2</p>")});
  const std::uint64_t second = texts.keep({item("три", "<p>3</p>")});
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  Article own;
  own.id = "a";
  own.title = "своя";
  // The later answer is named first: the results must follow the order of naming, not the order in
  // which the texts were kept.
  PersistedChanges changes = naming({named("b", second, 0), named("c", first, 1)});
  // The marks go on "c" alone, so that "b" shows they do not spread to other named articles.
  changes.fetched_articles[1].read = true;
  changes.fetched_articles[1].favorite_at = "2024-02-02T00:00:00Z";
  changes.upsert_articles = {own};
  changes.upsert_article_bodies = {carried("a", "своё", "<p>копия</p>")};
  ASSERT_TRUE(texts.resolve(changes).ok());

  Article b;
  b.id = "b";
  b.feed_id = "f";
  b.title = "три";
  b.url = "https://example.com/три";
  b.published_at = "2024-01-01T00:00:00Z";
  b.excerpt = "анонс три";
  b.image_url = "https://example.com/i.png";
  // Both items share their feed, time and image, so only the texts made from the title, the id and
  // the marks differ from "b".
  Article c = b;
  c.id = "c";
  c.title = "два";
  c.url = "https://example.com/два";
  c.excerpt = "анонс два";
  c.read = true;
  c.favorite_at = "2024-02-02T00:00:00Z";
  // The carried row stays in front and untouched, and the named ones are appended after it.
  EXPECT_EQ(text(changes.upsert_articles), text(std::vector<Article>{own, b, c}));
  // A named article's body gets the item's content and an empty reader copy, while the carried
  // body keeps its own copy.
  EXPECT_EQ(text(changes.upsert_article_bodies),
            text(std::vector<ArticleBodyChange>{carried("a", "своё", "<p>копия</p>"),
                                                carried("b", "<p>3</p>", ""),
                                                carried("c", "<p>2</p>", "")}));
}

TEST(FetchedTextsTest, AChangeSetNamingATextNoLongerKeptIsRefusedUnchanged) {
  FetchedTexts texts;
  const std::uint64_t kept = texts.keep({item("один", "1")});
  const std::uint64_t released = texts.keep({item("два", "2")});
  // Releasing takes a change set and drops the whole answers it names, here the one with "два".
  texts.release(naming({named("x", released, 0)}));
  const struct {
    const char* what;
    FetchedArticle article;
  } cases[] = {
      {"an answer never given", named("a", released + 10, 0)},
      {"an item past the answer's", named("a", kept, 1)},
      {"an answer a committed change set named", named("a", released, 0)},
  };
  for (const auto& gone : cases) {
    // The article that can be resolved comes first, so a resolve that filled in records as it went
    // would leave traces of "c" behind and fail the comparison with BEFORE.
    PersistedChanges changes = naming({named("c", kept, 0), gone.article});
    changes.upsert_article_bodies = {carried("b", "своё", "")};
    const PersistedChanges before = changes;
    Status resolved = texts.resolve(changes);
    ASSERT_FALSE(resolved.ok()) << gone.what;
    // rfind at position 0 tests for a prefix, so the message may go on after the fixed text.
    EXPECT_EQ(resolved.error().message.rfind(kFetchedTextGone, 0), 0u) << resolved.error().message;
    EXPECT_EQ(changes, before) << gone.what;
  }
}

TEST(FetchedTextsTest, OnlyTheAnswersACommittedChangeSetNamedAreLetGoOf) {
  FetchedTexts texts;
  const std::uint64_t first = texts.keep({item("один", "1")});
  const std::uint64_t second = texts.keep({item("два", "2")});
  const PersistedChanges committed = naming({named("a", first, 0)});
  // Resolving alone lets go of nothing: a write may still fail and the change set come again.
  EXPECT_TRUE(resolves(texts, named("a", first, 0)));
  // The second ask shows that the first one consumed nothing.
  EXPECT_TRUE(resolves(texts, named("a", first, 0)));
  texts.release(committed);
  EXPECT_FALSE(resolves(texts, named("a", first, 0)));
  PersistedChanges later = naming({named("b", second, 0)});
  ASSERT_TRUE(texts.resolve(later).ok());
  // LATER carried no bodies of its own, so the last one is that of "b".
  EXPECT_EQ(later.upsert_article_bodies.back().content, "2");
}

TEST(FetchedTextsTest, TheOldestAnswersGoPastTheBoundOfAnswersAndOfBytes) {
  FetchedTexts texts;
  const std::uint64_t oldest = texts.keep({item("первый", "1")});
  const std::uint64_t next = texts.keep({item("второй", "2")});
  // Starts at 2 because two answers are already kept, which makes exactly kMaxAnswers in all.
  for (std::size_t i = 2; i < FetchedTexts::kMaxAnswers; ++i) texts.keep({item("ещё", "3")});
  auto kept = [&](std::uint64_t answer) { return resolves(texts, named("a", answer, 0)); };
  EXPECT_TRUE(kept(oldest)) << "as many answers as the bound are kept";
  // One answer over the bound pushes out just one, the oldest, although it was resolved a moment
  // ago: being asked for does not renew an answer's age.
  const std::uint64_t newest = texts.keep({item("последний", "4")});
  EXPECT_FALSE(kept(oldest));
  EXPECT_TRUE(kept(next));
  // An answer past the bound of bytes lets go of every older one, and is kept alone.
  const std::uint64_t larger =
      texts.keep({item("большой", std::string(FetchedTexts::kMaxBytes + 1, 'b'))});
  // The count bound alone would have spared the newest of the small answers, so it is the size
  // that removed it.
  EXPECT_FALSE(kept(newest));
  EXPECT_TRUE(kept(larger));
}

TEST(FetchedTextsTest, ANamedArticleWhoseRowIsCarriedGetsOnlyTheItemsBody) {
  FetchedTexts texts;
  const std::uint64_t answer = texts.keep({item("один", "1"), item("два", "2")}, true);
  FetchedArticle whole = named("a", answer, 0);
  FetchedArticle body_only = named("b", answer, 1);
  // With this flag the change set brings the article's row itself, and resolve() must add no
  // second row for "b".
  body_only.row_carried = true;
  Article own;
  own.id = "b";
  own.feed_id = "f";
  own.title = "два, очищенный";
  PersistedChanges changes = naming({whole, body_only});
  changes.upsert_articles = {own};
  ASSERT_TRUE(texts.resolve(changes).ok());
  // Two rows, not three: the carried "b" and then the one made for "a". The assertion also guards
  // the indexing below.
  ASSERT_EQ(changes.upsert_articles.size(), 2u);
  EXPECT_EQ(changes.upsert_articles[0].title, "два, очищенный") << "the carried row is the page's";
  EXPECT_EQ(changes.upsert_articles[1].id, "a");
  // Both articles still get a body from their items, in the order they were named.
  EXPECT_EQ(text(changes.upsert_article_bodies),
            text(std::vector<ArticleBodyChange>{carried("a", "1", ""), carried("b", "2", "")}));
}

TEST(FetchedTextsTest, TheBodiesOfKeptItemsAreFoundByAnswerAndItemUntilLetGoOf) {
  FetchedTexts texts;
  const std::uint64_t first = texts.keep({item("один", "1"), item("два", "2")}, true);
  const std::uint64_t second = texts.keep({item("три", "3")}, true);
  using Found = std::vector<std::optional<std::string>>;
  // The two lists are read as pairs, with one result per pair in the order asked: (first, 1) is
  // "2", (second, 0) is "3" and (first, 0) is "1". Item 2 is past the end of the first answer and
  // second + 1 was not given out, so both come back empty.
  EXPECT_EQ(texts.bodies({first, second, first, first, second + 1}, {1, 0, 0, 2, 0}),
            (Found{"2", "3", "1", std::nullopt, std::nullopt}));
  // The page lets go of an answer no change set will name; the others stay.
  texts.release(std::vector<std::uint64_t>{first});
  EXPECT_EQ(texts.bodies({first, second}, {0, 0}), (Found{std::nullopt, "3"}));
  // Resolving agrees with the lookup of bodies about which answers are left.
  EXPECT_FALSE(resolves(texts, named("a", first, 0)));
  EXPECT_TRUE(resolves(texts, named("a", second, 0)));
}

TEST(FetchedTextsTest, AnswersWithoutTheirBodiesAreBoundedApartFromTheOthers) {
  FetchedTexts texts;
  // The second argument of keep() puts the answer in the group with bounds of its own.
  const std::uint64_t left_out = texts.keep({item("без тела", "1")}, true);
  // A refresh's answers are not pushed out by the fetches of other kinds beside it.
  for (std::size_t i = 0; i <= FetchedTexts::kMaxAnswers; ++i) texts.keep({item("ещё", "2")});
  EXPECT_TRUE(resolves(texts, named("a", left_out, 0)));
  // Counts from 1 because the first answer of this group is already there, which fills the bound
  // exactly.
  for (std::size_t i = 1; i < FetchedTexts::kMaxLeftOutAnswers; ++i) {
    texts.keep({item("ещё", "3")}, true);
  }
  EXPECT_TRUE(resolves(texts, named("a", left_out, 0))) << "as many as the bound are kept";
  const std::uint64_t newest = texts.keep({item("последний", "4")}, true);
  EXPECT_FALSE(resolves(texts, named("a", left_out, 0)));
  EXPECT_TRUE(resolves(texts, named("a", newest, 0)));
  const std::uint64_t larger =
      texts.keep({item("большой", std::string(FetchedTexts::kMaxLeftOutBytes + 1, 'b'))}, true);
  // As with ordinary answers, one that is over the byte bound by itself displaces the older ones
  // and is still kept.
  EXPECT_FALSE(resolves(texts, named("a", newest, 0)));
  EXPECT_TRUE(resolves(texts, named("a", larger, 0)));
}

}  // namespace
}  // namespace kavri::store
