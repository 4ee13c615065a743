/*
 * Checks how folders, feeds, articles and article bodies are read from parsed JSON and written
 * back. A record may come as an object with named keys or as an array whose elements follow the
 * declaration order, and both forms lead to the same typed value or to an exact error text. Most
 * tests take a valid value from the fixtures, change one member and compare the message. The rest
 * write records out and check the key order, the nulls and, for a feed, that reading the output
 * gives an equal record.
 */
#include "state_store/records_library.h"

#include <gtest/gtest.h>

#include "state_store/tests/record_fixtures.h"

namespace kavri::store {
namespace {

using testing::article_value;
using testing::body_value;
using testing::feed_value;
using testing::folder_value;
using testing::message_of;
using testing::parsed;
using testing::with;
using testing::without;

// The record type cannot be deduced from a JSON value, so callers name it, as in
// read_message<Folder>.
template <typename R>
std::string read_message(const json::Value& value) {
  return message_of(json::record_from_value<R>(value));
}

// The lists of a snapshot are read as lists of records in either form.
template <typename R>
Result<std::vector<R>> read_list(const json::Value& value) {
  return json::decode_value<json::kind::List<json::kind::Record<R>>>(value);
}

// An input and the exact text expected for it, which is "(read)" when the input is accepted.
struct Case {
  json::Value value;
  std::string message;
};

// Unknown keys are ignored whatever they hold, and names match by case, so "Position" is an
// unknown key and position is still missing. Numbers are not converted: 1.0 is refused although it
// is whole, and 9223372036854775808 is one more than an i64 can hold. An array must have exactly
// four elements, with different messages for too few and too many.
TEST(FolderRecord, ReadsOnlyItsKinds) {
  const Case cases[] = {
      {folder_value(), "(read)"},
      {with(folder_value(), "comment", parsed(R"({"any":[1,{}]})")), "(read)"},
      {parsed(R"({"ID":"x"})"), "missing field `id`"},
      {with(without(folder_value(), "position"), "Position", 1), "missing field `position`"},
      {with(folder_value(), "position", 1.0), "invalid type: floating point `1.0`, expected i64"},
      {with(folder_value(), "position", parsed("9223372036854775808")),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {with(folder_value(), "position", -1), "(read)"},
      {with(folder_value(), "name", nullptr), "invalid type: null, expected a string"},
      {with(folder_value(), "name", ""), "(read)"},
      {parsed("[]"), "invalid length 0, expected struct Folder with 4 elements"},
      {parsed(R"(["f","n",0])"), "invalid length 3, expected struct Folder with 4 elements"},
      {parsed(R"(["f","n",0,"t"])"), "(read)"},
      {parsed(R"(["f","n",0,"t",5])"), "invalid length 5, expected fewer elements in array"},
      {parsed("7"), "invalid type: integer `7`, expected struct Folder"},
  };
  // The input's JSON is added to a failure, as the message alone would not tell which row went
  // wrong.
  for (const auto& c : cases) {
    EXPECT_EQ(read_message<Folder>(c.value), c.message) << json::to_json_text(c.value);
  }
  // The table shows only that a negative position is accepted; this shows that its value survives.
  auto folder = json::record_from_value<Folder>(with(folder_value(), "position", -3));
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder->position, -3);
}

TEST(FolderRecord, ListsReadEachElementInItsForm) {
  // The first element is an object and the second an array, so the form is chosen for each element
  // and not once for the list.
  const json::Value list =
      parsed(R"([{"id":"a","name":"A","position":0,"createdAt":"t"},["b","B",1,"t"]])");
  auto folders = read_list<Folder>(list);
  ASSERT_TRUE(folders.ok());
  ASSERT_EQ(folders->size(), 2u);
  EXPECT_EQ((*folders)[1].name, "B");
  // The good first element does not save the list: one bad element fails the whole read, with that
  // element's own message.
  EXPECT_EQ(message_of(read_list<Folder>(parsed(R"([["b","B",1,"t"],7])"))),
            "invalid type: integer `7`, expected struct Folder");
  EXPECT_EQ(message_of(read_list<Folder>(parsed(R"([{"id":"a"}])"))), "missing field `name`");
  EXPECT_EQ(message_of(read_list<Folder>(json::Value::empty_array())), "(read)");
}

TEST(FeedRecord, ReadsOnlyItsKinds) {
  // The array lengths below are made from this one valid array, so they differ from it by a single
  // element at the end and nothing else can cause the error.
  json::Value sixteen =
      parsed(R"(["i","n","u","s","","rss","c","",false,"ok","t",0,false,true,"",""])");
  json::Value fifteen = sixteen;
  fifteen.as_array().pop_back();
  json::Value seventeen = sixteen;
  seventeen.push_back("");
  // With both etag and siteUrl gone, siteUrl is named, because missing fields are looked for in
  // declaration order. Booleans are not converted either: 1 and "true" are both refused.
  const Case cases[] = {
      {feed_value(), "(read)"},
      {without(feed_value(), "etag"), "missing field `etag`"},
      {with(feed_value(), "etag", nullptr), "invalid type: null, expected a string"},
      {with(feed_value(), "historyPage", 2.0), "invalid type: floating point `2.0`, expected i64"},
      {with(feed_value(), "subscribed", 1), "invalid type: integer `1`, expected a boolean"},
      {with(feed_value(), "useFavicon", "true"),
       R"(invalid type: string "true", expected a boolean)"},
      {sixteen, "(read)"},
      {fifteen, "invalid length 15, expected struct Feed with 16 elements"},
      {seventeen, "invalid length 17, expected fewer elements in array"},
      {parsed(R"({})"), "missing field `id`"},
      {without(without(feed_value(), "etag"), "siteUrl"), "missing field `siteUrl`"},
      {with(without(feed_value(), "etag"), "Etag", ""), "missing field `etag`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_message<Feed>(c.value), c.message) << json::to_json_text(c.value);
  }
  // Keys name fields exactly, byte for byte; the text reader finds them so.
  const auto& feed = json::kind::Record<Feed>::descriptor();
  // The result is the zero-based place in the declaration: etag is the 15th of 16 keys, hence 14,
  // and -1 means no such key.
  EXPECT_EQ(feed.find("etag", -1), 14);
  EXPECT_EQ(feed.find("id", -1), 0);
  EXPECT_EQ(feed.find("Etag", -1), -1);
}

// The whole text is compared, so a field that is moved, renamed or left out of the output fails
// here.
TEST(FeedRecord, WritesEveryKeyInDeclarationOrder) {
  auto feed = json::record_from_value<Feed>(with(feed_value(), "folderId", ""));
  ASSERT_TRUE(feed.ok());
  EXPECT_EQ(feed->folder_id, "");
  const std::string out = json::record_to_json(*feed);
  EXPECT_EQ(
      out,
      R"({"id":"feed1","name":"Feed","url":"https://example.com/rss","siteUrl":"https://example.com",)"
      R"("folderId":"","icon":"rss","color":"#fff","faviconUrl":"","useFavicon":false,"status":"ok",)"
      R"("lastUpdated":"2024-01-01T00:00:00Z","historyPage":1,"historyExhausted":false,)"
      R"("subscribed":true,"etag":"","lastModified":""})");
  // Reads the output back and compares the records, which also shows that no value changed its
  // meaning on the way through text.
  auto back = json::record_from_value<Feed>(parsed(out));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, *feed);
}

// Faults of kind are found while members are read, and missing fields only afterwards. So with id
// gone and url set to 3, the message is about the integer 3. With both url and feedId wrong,
// feedId is reported, as it comes before url in the record.
TEST(ArticleRecord, ReadsOnlyItsKindsAndReportsTheFirstFault) {
  json::Value sixteen =
      parsed(R"(["i","f","t","u","p","e","c","","","","","","",false,null,null])");
  // Drops the last null, which stands for readLaterAt. An object may leave that key out, but an
  // array may not: all 16 places must be filled, so length 15 is an error.
  json::Value fifteen = sixteen;
  fifteen.as_array().pop_back();
  json::Value fourteen = fifteen;
  fourteen.as_array().pop_back();
  json::Value seventeen = sixteen;
  seventeen.push_back(nullptr);
  // The two optional times accept null or a string and refuse other kinds. A required text such as
  // title refuses null but accepts an empty string.
  const Case cases[] = {
      {article_value(), "(read)"},
      {with(article_value(), "favoriteAt", nullptr), "(read)"},
      {with(article_value(), "favoriteAt", 5), "invalid type: integer `5`, expected a string"},
      {with(article_value(), "readLaterAt", false),
       "invalid type: boolean `false`, expected a string"},
      {with(article_value(), "read", 1), "invalid type: integer `1`, expected a boolean"},
      {with(article_value(), "read", "true"), R"(invalid type: string "true", expected a boolean)"},
      {without(article_value(), "read"), "missing field `read`"},
      {with(without(article_value(), "read"), "Read", true), "missing field `read`"},
      {with(article_value(), "title", nullptr), "invalid type: null, expected a string"},
      {with(with(article_value(), "title", ""), "readerHtml", ""), "(read)"},
      {parsed("{}"), "missing field `id`"},
      {without(without(article_value(), "title"), "content"), "missing field `title`"},
      {with(with(article_value(), "extra", parsed(R"({"deep":[[{}]]})")), "more", parsed("[1]")),
       "(read)"},
      {with(without(article_value(), "id"), "url", 3),
       "invalid type: integer `3`, expected a string"},
      {with(with(article_value(), "url", 3), "feedId", 4),
       "invalid type: integer `4`, expected a string"},
      {sixteen, "(read)"},
      {fifteen, "invalid length 15, expected struct Article with 16 elements"},
      {fourteen, "invalid length 14, expected struct Article with 16 elements"},
      {seventeen, "invalid length 17, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_message<Article>(c.value), c.message) << json::to_json_text(c.value);
  }
}

// Reading tolerates an absent key, but writing puts it back as null, so the output has the same
// keys whether or not a time is set.
TEST(ArticleRecord, AbsentOptionalTimesAreWrittenAsNull) {
  auto article = json::record_from_value<Article>(article_value());
  ASSERT_TRUE(article.ok());
  EXPECT_FALSE(article->favorite_at.has_value());
  EXPECT_FALSE(article->read_later_at.has_value());
  std::string out = json::record_to_json(*article);
  // Compares only the tail of the text. The closing quote in the search keeps it from stopping at
  // readerHtml or the other keys that begin with "read".
  EXPECT_EQ(out.substr(out.find("\"read\":")),
            R"("read":false,"favoriteAt":null,"readLaterAt":null})");
  article->favorite_at = "2024-02-02T00:00:00Z";
  out = json::record_to_json(*article);
  EXPECT_EQ(out.substr(out.find("\"read\":")),
            R"("read":false,"favoriteAt":"2024-02-02T00:00:00Z","readLaterAt":null})");
}

TEST(ArticleBodyRecord, ReadsSevenTextsAndAnswersNullWithoutABody) {
  // An element inside an array is held to the same kind as a named member, so null in the first
  // place gives the message that a null readerHtml gives.
  const Case cases[] = {
      {body_value(), "(read)"},
      {parsed(R"(["a","","","","","",""])"), "(read)"},
      {parsed(R"(["a","","","","",""])"),
       "invalid length 6, expected struct ArticleBodyChange with 7 elements"},
      {parsed(R"([null,"","","","","",""])"), "invalid type: null, expected a string"},
      {with(body_value(), "readerHtml", nullptr), "invalid type: null, expected a string"},
      {parsed("{}"), "missing field `articleId`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_message<ArticleBodyChange>(c.value), c.message) << json::to_json_text(c.value);
  }
  std::string out;
  article_body_change_to_json(std::optional<ArticleBodyChange>(), out);
  EXPECT_EQ(out, "null");
  // Emptied so that the second text is compared alone, without the "null" written before it.
  out.clear();
  article_body_change_to_json(ArticleBodyChange{"f:1", "c\"", "", "", "", "", ""}, out);
  EXPECT_EQ(
      out,
      R"({"articleId":"f:1","content":"c\"","readerHtml":"","readerTitle":"","readerByline":"","readerSiteName":"","readerFetchedAt":""})");
  // An empty object inside a list fails at its first declared field, just as it does when read on
  // its own.
  EXPECT_EQ(message_of(read_list<ArticleBodyChange>(parsed(R"([{}])"))),
            "missing field `articleId`");
}

}  // namespace
}  // namespace kavri::store
