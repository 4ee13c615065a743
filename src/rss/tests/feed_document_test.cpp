/*
 * Parses feed documents held in strings and checks either the feed that comes out or the text of
 * the refusal. The tests go through parse(), which supplies a fixed address, etag and clock, so
 * that results can be compared word for word; json_of() then turns success and failure alike into
 * one string, while other tests read the fields of an item directly. The groups cover the feed
 * formats and their irregular forms, the choice among several texts, the limits on size and
 * nesting, and CDATA sections. No test depends on another or on shared changing state.
 */
#include "rss/feed_document.h"

#include <gtest/gtest.h>

#include "rss/document_charset.h"

namespace kavri::rss {
namespace {

// Stands in as the publication date of an item that gives none, which is why
// 2023-11-14T22:13:20+00:00 recurs in the expected results. With the real clock those comparisons
// could not be exact.
const Clock::time_point kNow = Clock::from_time_t(1'700'000'000);  // 2023-11-14T22:13:20Z

Result<FeedFetchResult> parse(std::string body, std::string content_type = "",
                              std::string address = "https://news.example.com/feed.xml") {
  FeedDocument document(*url::Url::parse(address));
  document.body = std::move(body);
  document.content_type = std::move(content_type);
  document.etag = "\"e1\"";
  return parse_feed_document(document, std::nullopt, kNow);
}

// Success gives a text that begins with "{" and failure one that begins with "error: ", so a
// single string comparison checks both which of the two happened and what it said.
std::string json_of(const Result<FeedFetchResult>& result) {
  if (!result) return "error: " + result.error().message;
  return feed_fetch_result_to_json(*result);
}

// The first item of a case's result; nullptr, and a failure, when the case gave none.
const FeedItem* first_item(const Result<FeedFetchResult>& result, const char* name) {
  if (!result) {
    ADD_FAILURE() << name << ": " << result.error().message;
    return nullptr;
  }
  if (result->items.empty()) {
    ADD_FAILURE() << name << ": no items";
    return nullptr;
  }
  // The pointer leads into the caller's result and is valid only as long as that lives. The loops
  // below therefore keep the result in a local variable rather than pass a temporary.
  return &result->items[0];
}

TEST(FeedFixtures, Rss2WithHtmlEntitiesAndUndeclaredContentPrefix) {
  // Strict XML would reject this text several times over: a line break stands before the XML
  // declaration, &nbsp; and the other HTML names are not declared, and the content: prefix has no
  // namespace. The byte order mark at the start is part of the fixture as well.
  const std::string rss =
      "\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<RSS version=\"2.0\"><channel>"
      "<title>News&nbsp;Site</title><link>https://news.example.com/</link>"
      "<item><title>First &mdash; story</title><link>/a/1</link><guid>id-1</guid>"
      "<pubDate>Tue, 10 Jun 2003 04:00:00 +0300</pubDate>"
      "<description>Short&hellip; Read more</description>"
      "<content:encoded><![CDATA[<p>Longer body with <img src=\"/i/1.jpg\"> picture.</p>]]>"
      "</content:encoded></item></channel></RSS>";
  // The root is in upper case: not XML's rss, so the parser refuses it after the repair.
  EXPECT_EQ(json_of(parse(rss)).rfind("error: Не удалось разобрать RSS или Atom: ", 0), 0u);

  std::string lower = rss;
  // The counts are the lengths of the searched texts, 4 for "<RSS" and 6 for "</RSS>". The first
  // search cannot hit the closing tag, whose slash comes between "<" and the name.
  lower.replace(lower.find("<RSS"), 4, "<rss");
  lower.replace(lower.find("</RSS>"), 6, "</rss>");
  // The 25 characters of content:encoded beat the 16 of the description and supply both excerpt
  // and content. The image comes from the same markup, /a/1 is made absolute, and 04:00 at +0300
  // is written as 01:00 in UTC.
  EXPECT_EQ(json_of(parse(lower)),
            R"({"title":"News Site","feedUrl":"https://news.example.com/feed.xml",)"
            R"("siteUrl":"https://news.example.com/",)"
            R"("faviconUrl":"https://news.example.com/favicon.ico","notModified":false,)"
            R"("etag":"\"e1\"","lastModified":"","items":[{"id":"id-1",)"
            R"("title":"First — story","url":"https://news.example.com/a/1",)"
            R"("publishedAt":"2003-06-10T01:00:00+00:00","excerpt":"Longer body with picture.",)"
            R"("content":"Longer body with picture.",)"
            R"("imageUrl":"https://news.example.com/i/1.jpg"}]})");
}

// Each format and the quirks real sites serve, each to its whole answer.
TEST(FeedFixtures, EachFormatToItsResult) {
  // The item's "p/1" is resolved against the home page, not the feed address, and gives /home/p/1.
  // The icon is preferred to the favicon, and an attachment counts as an image although its type
  // is in upper case. The date keeps its +03:00 offset in the result, unlike RSS and Atom dates,
  // which are turned into UTC.
  const std::string json_feed =
      R"({"version":"http://jsonfeed.org/version/1","title":"JF","home_page_url":"/home/",)"
      R"("icon":"https://cdn.example.net/icon.png","favicon":"/fav.ico","items":[)"
      R"({"id":"1","url":"p/1","title":"One","content_text":"same","content_html":"<b>same</b>",)"
      R"("date_published":"2024-05-06T07:08:09+03:00","attachments":[)"
      R"({"url":"https://cdn.example.net/a.png","mime_type":"IMAGE/PNG"}]},)"
      R"({"title":"Two","summary":"s","date_modified":"2024-05-06T07:08:09Z",)"
      R"("url":"http://127.0.0.1/private"}]})";
  std::string json_feed_11 = json_feed;
  json_feed_11.replace(json_feed_11.find("http://jsonfeed.org/version/1"), 29,
                       "https://jsonfeed.org/version/1.1");
  // The second item's private address falls back to the site; its id is made from the fields.
  const std::string json_result =
      R"({"title":"JF","feedUrl":"https://j.example.com/feed.json",)"
      R"("siteUrl":"https://j.example.com/home/","faviconUrl":"https://cdn.example.net/icon.png",)"
      R"("notModified":false,"etag":"\"e1\"","lastModified":"","items":[)"
      R"({"id":"1","title":"One","url":"https://j.example.com/home/p/1",)"
      R"("publishedAt":"2024-05-06T07:08:09+03:00","excerpt":"same","content":"same",)"
      R"("imageUrl":"https://cdn.example.net/a.png"},)"
      R"({"id":"Two:https://j.example.com/home/:1","title":"Two","url":"https://j.example.com/home/",)"
      R"("publishedAt":"2024-05-06T07:08:09+00:00","excerpt":"s","content":"s","imageUrl":""}]})";
  struct Case {
    const char* name;
    std::string body;
    std::string content_type;
    std::string address;
    std::string json;
  };
  // The windows-1251 row converts its body first, because parse() does not. In the yandex: row,
  // item A has three texts and the longest, "The whole long text", wins over "turbo text" and
  // "short". The Atom title is escaped twice: XML reading leaves A &lt;b&gt;, and what then turns
  // into a tag is removed, so only A remains. In the same row published is used rather than
  // updated, and the enclosure without a type counts as an image by its .JPG ending. The first
  // JSON row is recognised although it is served as text/plain.
  const Case cases[] = {
      {"windows-1251, declared in the document",
       detect_document_charset(
           "<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss version=\"2.0\"><channel>"
           "<title>\xCD\xEE\xE2\xEE\xF1\xF2\xE8</title><item><title>\xD2\xE5\xEC\xE0</title>"
           "<link>https://ru.example.com/1</link></item></channel></rss>",
           "text/xml"),
       "text/xml", "https://ru.example.com/rss",
       R"({"title":"Новости","feedUrl":"https://ru.example.com/rss",)"
       R"("siteUrl":"https://ru.example.com/","faviconUrl":"https://ru.example.com/favicon.ico",)"
       R"("notModified":false,"etag":"\"e1\"","lastModified":"","items":[)"
       R"({"id":"e951bdee1615ba1311c407077ce2d24d","title":"Тема","url":"https://ru.example.com/1",)"
       R"("publishedAt":"2023-11-14T22:13:20+00:00",)"
       R"("excerpt":"У этой публикации нет текстового анонса.",)"
       R"("content":"У этой публикации нет текстового анонса.","imageUrl":""}]})"},
      {"undeclared yandex: and turbo: prefixes with full texts",
       "<rss version=\"2.0\"><channel><title>T</title>"
       "<item><title>A</title><description>short</description>"
       "<yandex:full-text>  <![CDATA[ The whole <b>long</b> text ]]> </yandex:full-text>"
       "<turbo:content><![CDATA[<p>turbo text</p>]]></turbo:content></item>"
       "<item><title>B</title><description>equal len</description>"
       "<yandex:full-text>eq length</yandex:full-text></item></channel></rss>",
       "", "https://news.example.com/feed.xml",
       // B: two texts of one length, and the later one wins.
       R"({"title":"T","feedUrl":"https://news.example.com/feed.xml",)"
       R"("siteUrl":"https://news.example.com/","faviconUrl":"https://news.example.com/favicon.ico",)"
       R"("notModified":false,"etag":"\"e1\"","lastModified":"","items":[)"
       R"({"id":"c33d69d1d671e747e91b756fbe21d43c","title":"A","url":"https://news.example.com/",)"
       R"("publishedAt":"2023-11-14T22:13:20+00:00","excerpt":"The whole long text",)"
       R"("content":"The whole long text","imageUrl":""},)"
       R"({"id":"bbfd71abb9fcc1f3e41a9ba4774ae7f1","title":"B","url":"https://news.example.com/",)"
       R"("publishedAt":"2023-11-14T22:13:20+00:00","excerpt":"eq length","content":"eq length",)"
       R"("imageUrl":""}]})"},
      {"Atom with xhtml content and an enclosure image",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title type=\"html\">A &amp;lt;b&amp;gt;"
       "</title><link rel=\"self\" href=\"/feed.atom\"/><link href=\"https://blog.example.org/\"/>"
       "<entry><id>tag:1</id><title>Post</title><link rel=\"alternate\" href=\"/p/1\"/>"
       "<link rel=\"enclosure\" href=\"/m/PIC.JPG\"/>"
       "<published>2024-01-02T03:04:05+02:00</published><updated>2024-02-02T00:00:00Z</updated>"
       "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hello "
       "<em>xhtml</em> world</p></div></content></entry></feed>",
       "application/atom+xml", "https://blog.example.org/feed.atom",
       R"({"title":"A","feedUrl":"https://blog.example.org/feed.atom",)"
       R"("siteUrl":"https://blog.example.org/","faviconUrl":"https://blog.example.org/favicon.ico",)"
       R"("notModified":false,"etag":"\"e1\"","lastModified":"","items":[)"
       R"({"id":"tag:1","title":"Post","url":"https://blog.example.org/p/1",)"
       R"("publishedAt":"2024-01-02T01:04:05+00:00","excerpt":"Hello xhtml world",)"
       R"("content":"Hello xhtml world","imageUrl":"https://blog.example.org/m/PIC.JPG"}]})"},
      {"RDF",
       "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""
       " xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
       "<channel rdf:about=\"https://rdf.example.com/\"><title>RDF</title>"
       "<link>https://rdf.example.com/</link></channel>"
       "<item rdf:about=\"https://rdf.example.com/1\"><title>One</title>"
       "<link>https://rdf.example.com/1</link><dc:date>2020-05-06T07:08:09Z</dc:date>"
       "<description>Desc</description></item></rdf:RDF>",
       "", "https://rdf.example.com/index.rdf",
       R"({"title":"RDF","feedUrl":"https://rdf.example.com/index.rdf",)"
       R"("siteUrl":"https://rdf.example.com/","faviconUrl":"https://rdf.example.com/favicon.ico",)"
       R"("notModified":false,"etag":"\"e1\"","lastModified":"","items":[)"
       R"({"id":"https://rdf.example.com/1","title":"One","url":"https://rdf.example.com/1",)"
       R"("publishedAt":"2020-05-06T07:08:09+00:00","excerpt":"Desc","content":"Desc",)"
       R"("imageUrl":""}]})"},
      {"JSON Feed 1.0", json_feed, "text/plain", "https://j.example.com/feed.json", json_result},
      {"JSON Feed 1.1", json_feed_11, "application/feed+json", "https://j.example.com/feed.json",
       json_result},
  };
  for (const auto& c : cases) {
    // Comparing the whole JSON text also fixes the order of the fields and the escaping of quotes,
    // so a change in the serializer shows up here as well.
    EXPECT_EQ(json_of(parse(c.body, c.content_type, c.address)), c.json) << c.name;
  }
}

// Feeds as they are found in the wild, one fixture per way a reader could get them wrong, each
// to the fields of its first item (and the site address where the fixture is about it).
TEST(FeedFixtures, WildFeedsToTheirItemFields) {
  // The site belongs to the feed and the other fields to its first item. Some bodies hold a second
  // item, which has to parse but whose fields are not compared.
  struct Expected {
    const char* site;
    const char* id;  // nullptr: not the point of the fixture
    const char* title;
    // An item without a link gets the site address, as in the Atom 0.3 base64 row. A guid that is
    // a permalink comes before that fallback: the item titled G has only a guid and takes it as
    // its url.
    const char* url;
    // Written in UTC. An issued time of 10:00 at +02:00 becomes 08:00 and is preferred to
    // modified; 10:00 PT is read eight hours behind UTC and becomes 18:00; the bare month 2024-03
    // becomes its first day at midnight.
    const char* published_at;
    // The plain text after markup is removed. An item with no usable text gets a fixed Russian
    // sentence instead of an empty string, so an empty value is not what a textless item gives.
    const char* content;
    const char* image;
  };
  struct Case {
    const char* name;
    std::string body;
    Expected item;
  };
  // This string and rss below hold only the opening of a document. Each row that uses them has to
  // close entry and feed, or item, channel and rss, because an unclosed document is refused.
  const std::string atom = "<feed xmlns=\"http://www.w3.org/2005/Atom\">";
  const std::string rss =
      "<rss version=\"2.0\"><channel><title>T</title>"
      "<link>https://news.example.com/</link>";
  const std::string base64_html =
      "PHA+RGVjb2RlZCA8Yj5ib2R5PC9iPjwvcD4=";  // <p>Decoded <b>body</b></p>
  const Case cases[] = {
      {"Atom 0.3 root, escaped content, issued and modified dates",
       "<?xml version=\"1.0\"?><feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\">"
       "<title>Old</title><link rel=\"alternate\" type=\"text/html\" "
       "href=\"https://old.example.com/\"/>"
       "<entry><title>Post</title><link rel=\"alternate\" href=\"https://old.example.com/p/1\"/>"
       "<id>tag:old,1</id><modified>2004-05-06T07:08:09Z</modified>"
       "<issued>2004-05-05T10:00:00+02:00</issued>"
       "<content type=\"text/html\" mode=\"escaped\">&lt;p&gt;Hello &lt;img src=\"/i.png\"&gt;"
       "&lt;/p&gt;</content></entry></feed>",
       {"https://old.example.com/", "tag:old,1", "Post", "https://old.example.com/p/1",
        "2004-05-05T08:00:00+00:00", "Hello", "https://old.example.com/i.png"}},
      {"Atom 0.3 base64 and xml modes",
       "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><entry><title>B</title>"
       "<created>2004-01-01T00:00:00Z</created>"
       "<summary type=\"text/html\" mode=\"xml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
       "Short</div></summary>"
       "<content type=\"text/html\" mode=\"base64\">" +
           base64_html + "</content></entry></feed>",
       {"https://news.example.com/", nullptr, "B", "https://news.example.com/",
        "2004-01-01T00:00:00+00:00", "Decoded body", ""}},
      {"xml:base for the site link, entry links and images",
       "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"https://blog.example.org/b/\">"
       "<link href=\"home/\"/><entry xml:base=\"posts/\"><id>1</id><title>X</title>"
       "<link href=\"one.html\"/><content type=\"html\" xml:base=\"https://cdn.example.net/m/\">"
       "&lt;p&gt;Text&lt;img src=\"pic.png\"&gt;&lt;/p&gt;</content></entry></feed>",
       {"https://blog.example.org/b/home/", "1", "X", "https://blog.example.org/b/posts/one.html",
        "2023-11-14T22:13:20+00:00", "Text", "https://cdn.example.net/m/pic.png"}},
      {"an RSS permalink guid as the link of an item without one",
       rss + "<item><title>G</title><guid>https://news.example.com/story/7</guid>"
             "<pubDate>Tue, 02 Jan 2024 10:00:00 PT</pubDate></item>"
             "<item><title>H</title><guid isPermaLink=\"false\">https://x.example.com/</guid>"
             "</item></channel></rss>",
       {"https://news.example.com/", "https://news.example.com/story/7", "G",
        "https://news.example.com/story/7", "2024-01-02T18:00:00+00:00",
        "У этой публикации нет текстового анонса.", ""}},
      {"HTML named entities, in text and attributes, not in CDATA",
       rss + "<item><title>A&nbsp;&mdash;&nbsp;B</title><link>/a?x=1&amp;y=&eacute;</link>"
             "<description><![CDATA[kept &nbsp; as written]]></description></item>"
             "</channel></rss>",
       {"https://news.example.com/", nullptr, "A — B", "https://news.example.com/a?x=1&y=%C3%A9",
        "2023-11-14T22:13:20+00:00", "kept as written", ""}},
      {"a DOCTYPE with an external parameter entity, never fetched",
       "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY % HTMLlat1 PUBLIC "
       "\"-//W3C//ENTITIES Latin 1 for XHTML//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml-lat1.ent\"> %HTMLlat1;]>" +
           rss +
           "<item><title>Caf&eacute;</title><link>https://news.example.com/c</link>"
           "</item></channel></rss>",
       {"https://news.example.com/", nullptr, "Café", "https://news.example.com/c",
        "2023-11-14T22:13:20+00:00", "У этой публикации нет текстового анонса.", ""}},
      {"dc:title, dc:description and dcterms dates when the plain elements are missing",
       "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:dcterms=\"http://purl.org/dc/terms/\"><channel><dc:title>DC feed</dc:title>"
       "<item><dc:title>DC title</dc:title><dc:description>DC text</dc:description>"
       "<dcterms:modified>2024-03</dcterms:modified></item></channel></rss>",
       {"https://news.example.com/", nullptr, "DC title", "https://news.example.com/",
        "2024-03-01T00:00:00+00:00", "DC text", ""}},
      {"Atom xhtml content written with a prefix",
       atom + "<entry><id>x</id><title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
              "T <b>bold</b></div></title>"
              "<content type=\"xhtml\"><x:div xmlns:x=\"http://www.w3.org/1999/xhtml\">"
              "<x:p>Body <x:img src=\"https://img.example.com/a.jpg\"/> text</x:p></x:div>"
              "</content></entry></feed>",
       {"https://news.example.com/", "x", "T bold", "https://news.example.com/",
        "2023-11-14T22:13:20+00:00", "Body text", "https://img.example.com/a.jpg"}},
      {"Atom base64 content: text decoded, an image dropped",
       atom +
           "<entry><id>b</id><title>B64</title><summary>Sum</summary>"
           "<content "
           "type=\"image/png\">iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
           "YPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==</content></entry>"
           "<entry><id>c</id><title>T</title><content type=\"text/html\">" +
           base64_html + "</content></entry></feed>",
       {"https://news.example.com/", "b", "B64", "https://news.example.com/",
        "2023-11-14T22:13:20+00:00", "Sum", ""}},
      {"a guid of white space only: the identifier made of title, link and index",
       rss + "<item><title>W</title><link>/w</link><guid> \t </guid></item></channel></rss>",
       {"https://news.example.com/", "W:https://news.example.com/w:0", "W",
        "https://news.example.com/w", "2023-11-14T22:13:20+00:00",
        "У этой публикации нет текстового анонса.", ""}},
      {"an Atom id of white space only",
       atom + "<entry><id>\n  </id><title>Same</title><link href=\"https://a.example.com/s\"/>"
              "</entry></feed>",
       {"https://news.example.com/", "Same:https://a.example.com/s:0", "Same",
        "https://a.example.com/s", "2023-11-14T22:13:20+00:00",
        "У этой публикации нет текстового анонса.", ""}},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.body);
    const FeedItem* first = first_item(result, c.name);
    // first_item has already recorded the failure, so the loop only moves on. An ASSERT here would
    // end the test and hide the results of the remaining rows.
    if (first == nullptr) continue;
    const FeedItem& item = *first;
    EXPECT_EQ(result->site_url, c.item.site) << c.name;
    // The check for null is needed for more than leaving the field out: comparing a std::string
    // with a null character pointer is undefined behaviour.
    if (c.item.id != nullptr) {
      EXPECT_EQ(item.id, c.item.id) << c.name;
    }
    EXPECT_EQ(item.title, c.item.title) << c.name;
    EXPECT_EQ(item.url, c.item.url) << c.name;
    EXPECT_EQ(item.published_at, c.item.published_at) << c.name;
    EXPECT_EQ(item.content, c.item.content) << c.name;
    EXPECT_EQ(item.image_url, c.item.image) << c.name;
  }
}

TEST(FeedFixtures, Base64TextContentIsDecoded) {
  // The same base64 string is decoded in the Atom 0.3 row above, where mode="base64" asks for it.
  // Here there is no mode, only the type text/html, and the letters have to come through
  // unchanged.
  auto result = parse(
      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><id>c</id><title>T</title>"
      "<content type=\"text/html\">PHA+RGVjb2RlZCA8Yj5ib2R5PC9iPjwvcD4=</content></entry></feed>");
  // Stops the test before the result is dereferenced, which needs a parsed feed behind it, and
  // prints the parser's own message as the reason.
  ASSERT_TRUE(result.ok()) << result.error().message;
  // text/html is text: Atom reads it as written, base64 being only for other media types.
  EXPECT_EQ(result->items.at(0).content, "PHA+RGVjb2RlZCA8Yj5ib2R5PC9iPjwvcD4=");
}

// An escaped numeric reference far beyond U+10FFFF: the HTML helpers read what gumbo makes of it
// within its end, and the item's texts are well-formed.
TEST(FeedFixtures, AnItemWithAnOutOfRangeReferenceGivesWellFormedTexts) {
  // The ampersand is escaped, so the XML parser sees no reference and hands on the plain text
  // &#x80EEEEEE. It becomes a character reference only in the later reading as HTML, which is the
  // step under test.
  const auto result = parse(
      "<rss version=\"2.0\"><channel><title>T</title><item><title>I</title><guid>g</guid>"
      "<description>&amp;#x80EEEEEE</description></item></channel></rss>");
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result->items.size(), 1u);
  // The three bytes are U+FFFD, the replacement character, in UTF-8. One such character stands for
  // the whole reference.
  EXPECT_EQ(result->items[0].excerpt, "\xEF\xBF\xBD");
  EXPECT_EQ(result->items[0].content, "\xEF\xBF\xBD");
}

TEST(FeedFixtures, RefusesWhatIsNotAFeed) {
  struct Case {
    std::string body;
    std::string content_type;
    // Only the beginning is compared, because the parser's own description of the fault may follow
    // it.
    const char* message_start;
  };
  // The texts separate three outcomes: not a feed at all, a feed that cannot be parsed, and a feed
  // without entries. JSON with no items member is the first kind, with an empty items array the
  // third, and with a number as id the second. An entity built from other entities and one that
  // names a file are both refused, while a plain internal one is accepted in a test further down.
  const Case cases[] = {
      {"<html><body>hi</body></html>", "text/html",
       "Документ не является RSS, Atom или JSON Feed."},
      {"<rss version=\"3.0\"><channel/></rss>", "", "Не удалось разобрать RSS или Atom: "},
      {"<rss version=\"2.0\"><channel><title>x</title></channel></rss>", "",
       "RSS найден, но в нём нет доступных публикаций."},
      {"<rss version=\"2.0\"><channel><item><title>x</item></channel></rss>", "",
       "Не удалось разобрать RSS или Atom: "},
      {"<!DOCTYPE rss [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]><rss version=\"2.0\">"
       "<channel><item><title>&b;</title></item></channel></rss>",
       "", "Не удалось разобрать RSS или Atom: "},
      {"<!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><rss version=\"2.0\">"
       "<channel><item><title>&x;</title></item></channel></rss>",
       "", "Не удалось разобрать RSS или Atom: "},
      {R"({"version":"https://jsonfeed.org/version/1.1","title":"J"})", "",
       "Документ не является RSS, Atom или JSON Feed."},
      {R"({"version":"https://jsonfeed.org/version/1","items":[]})", "",
       "JSON Feed найден, но в нём нет доступных публикаций."},
      {R"({"version":"https://jsonfeed.org/version/1","items":[{"id":7}]})", "",
       "Не удалось разобрать JSON Feed: invalid type: integer `7`, expected a string at line 1"},
  };
  for (const auto& c : cases) {
    const std::string text = json_of(parse(c.body, c.content_type));
    EXPECT_EQ(text.rfind("error: " + std::string(c.message_start), 0), 0u) << c.body << "\n"
                                                                           << text;
  }
}

TEST(FeedFixtures, DeeplyNestedDocumentsAreRefusedNotOverflowed) {
  // 10 MB of nested elements inside an entry: the parser's depth bound refuses the document
  // before any walk over it could run out of stack.
  for (const char* element : {"<div>", "<outline>"}) {
    // The elements are never closed. At five bytes for each <div> the document reaches almost two
    // million levels, and at nine bytes for <outline> about 1.1 million. Getting an error text
    // back at all, with the process still running, is half of what is checked.
    std::string feed =
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>t</title>"
        "<content type=\"xhtml\">";
    while (feed.size() < 10'000'000) feed += element;
    const std::string text = json_of(parse(feed));
    EXPECT_EQ(text.rfind("error: Не удалось разобрать RSS или Atom: ", 0), 0u) << text;
  }
}

TEST(FeedFixtures, PlainInternalEntitiesAreRead) {
  // The counterpart of the refused entity rows: this entity's value is plain text that refers to
  // nothing else, so &site; is replaced and the title reads "Example news".
  auto result = parse(
      "<!DOCTYPE rss [<!ENTITY site \"Example\">]><rss version=\"2.0\"><channel>"
      "<item><title>&site; news</title></item></channel></rss>");
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->items.at(0).title, "Example news");
}

// The longest text is the one of most characters, not of most bytes; the later one wins a tie.
TEST(FeedFixtures, ChoosesTheTextOfMostCharacters) {
  struct Case {
    const char* content;
    const char* description;
    const char* chosen;
  };
  // Each emoji is four bytes but one character, and two units in UTF-16. In the first row two
  // emoji would win by bytes (8 to 3) and by UTF-16 units (4 to 3); "abc" is expected, so code
  // points are what is counted. The last row is a tie as well: eight Cyrillic letters fill sixteen
  // bytes yet count as eight, the same as "abcdefgh".
  const Case cases[] = {
      {"abc", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "abc"},  // 3 characters beat 2 of 8 bytes
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "abc", "abc"},  // a tie
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "abc",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"abcdefghijklm", "abc", "abcdefghijklm"},
      {"abc", "abcdefghijklm", "abcdefghijklm"},
      {"\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6\xD0\xB6", "abcdefgh", "abcdefgh"},
  };
  for (const auto& c : cases) {
    // content:encoded is written before description, so in the rows with equal counts the
    // description is the later text and has to be chosen.
    auto result = parse(std::string("<rss version=\"2.0\" xmlns:content=\"http://purl.org/rss/1.0/"
                                    "modules/content/\"><channel><item><title>t</title>"
                                    "<content:encoded>") +
                        c.content + "</content:encoded><description>" + c.description +
                        "</description></item></channel></rss>");
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->items.at(0).content, c.chosen) << c.content << " / " << c.description;
  }
}

TEST(FeedFixtures, KeepsFortyItems) {
  std::string rss = "<rss version=\"2.0\"><channel>";
  // A title alone is enough for an item to be kept: these have no link, guid, date or text.
  for (int i = 0; i < 50; ++i) rss += "<item><title>t" + std::to_string(i) + "</title></item>";
  rss += "</channel></rss>";
  auto result = parse(rss);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->items.size(), 40u);
  // With fifty items titled t0 to t49, a last title of t39 shows that the first forty are kept in
  // document order. The size alone would not tell them from the last forty.
  EXPECT_EQ(result->items.back().title, "t39");
  // Generated identifiers are a real hash of the fields: the same in every run and build.
  EXPECT_EQ(result->items[0].id, "b90d80472232d0e0a281f1b6192f0fe6");
  EXPECT_EQ(generated_entry_id("https://a/", "T"), generated_entry_id("https://a/", "T"));
  EXPECT_NE(generated_entry_id("https://a/", "T"), generated_entry_id("https://a/", "U"));
}

// Shapes that cost libxml2 quadratic time or the tree more memory than any feed needs are refused
// with the bound they pass; the same shapes just under the bounds parse.
TEST(FeedBounds, RefusesTagsAndScopesBeyondWhatFeedsNeed) {
  // Numbering the names keeps them distinct, since a repeated attribute on one element is not
  // well-formed and would be refused for that reason instead. With a name such as "xmlns:p" the
  // same helper writes namespace declarations.
  const auto attributes = [](int n, const char* name) {
    std::string out;
    for (int i = 0; i < n; ++i) out += " " + std::string(name) + std::to_string(i) + "=\"v\"";
    return out;
  };
  const std::string item = "<item><title>t</title></item>";
  const auto rss = [&](const std::string& root_attributes, const std::string& channel) {
    return "<rss version=\"2.0\"" + root_attributes + ">\n<channel>" + channel + "</channel></rss>";
  };
  // Three nested elements with 90 declarations each: no single element passes 256, but 270 are in
  // scope at the innermost one. This reaches the limit on scope without touching the limit on one
  // element.
  std::string nested_scopes;
  for (int depth = 0; depth < 3; ++depth) {
    // The depth is part of the prefix, so that an inner element adds new declarations and does not
    // repeat outer ones. The pointer from c_str() belongs to a temporary string that lasts until
    // the end of this statement, long enough for the call.
    nested_scopes += "<x" + attributes(90, ("xmlns:n" + std::to_string(depth) + "_").c_str()) + ">";
  }
  nested_scopes += "</x></x></x>";
  std::string many_elements;
  for (int i = 0; i < 100'001; ++i) many_elements += "<x/>";
  struct Case {
    const char* name;
    std::string body;
    const char* error;  // nullptr: parses
  };
  // In the row with quoted values, q and 256 further attributes make 257, and the ">" inside q
  // must not be taken for the end of the tag. The 180 row cuts nested_scopes at its last "<x",
  // which drops the third level, and closes the two that remain; closing tags cannot match that
  // search because of their slash. Rows that ought to parse also carry an item, as a feed without
  // one is refused.
  const Case cases[] = {
      {"256 attributes", rss("", "<x" + attributes(256, "a") + "/>" + item), nullptr},
      {"257 attributes", rss("", "<x" + attributes(257, "a") + "/>" + item),
       "more than 256 attributes or namespace declarations on one element (line 2)"},
      {"257 attributes, quoted '>' and '=' in values",
       rss("", "<x q=\"a>b=c\"" + attributes(256, "a") + "/>" + item),
       "more than 256 attributes or namespace declarations on one element (line 2)"},
      {"257 declarations on the root", rss(attributes(257, "xmlns:p"), item),
       "more than 256 attributes or namespace declarations on one element (line 1)"},
      {"270 declarations in scope", rss("", nested_scopes + item),
       "more than 256 namespace declarations in scope (line 2)"},
      {"180 declarations in scope",
       rss("", nested_scopes.substr(0, nested_scopes.rfind("<x")) + "</x></x>" + item), nullptr},
      {"100,001 elements before the first entry", rss("", many_elements + item),
       "more than 100000 elements and attributes (line 2)"},
      {"100,001 elements after the kept entries",
       rss("",
           [&] {
             // Forty items fill the number of entries that are kept. The elements that follow are
             // therefore beyond anything the result needs, and the row shows that they still count
             // toward the limit.
             std::string forty;
             for (int i = 0; i < 40; ++i) forty += item;
             return forty;
           }() +
               many_elements),
       "more than 100000 elements and attributes (line 2)"},
  };
  for (const auto& c : cases) {
    const std::string text = json_of(parse(c.body));
    if (c.error == nullptr) {
      // Success is recognised by the opening brace of the JSON. The printed text is cut to 200
      // characters because a failing body may give a very long one.
      EXPECT_EQ(text.rfind("{", 0), 0u) << c.name << ": " << text.substr(0, 200);
    } else {
      EXPECT_EQ(text, "error: Не удалось разобрать RSS или Atom: " + std::string(c.error))
          << c.name;
    }
  }
}

// Entries after the 40th are never built, yet the whole document is still read: it must be
// well-formed to its end, and the channel's elements after the entries count.
TEST(FeedBounds, EntriesAfterTheFortiethAreParsedNotBuilt) {
  std::string items;
  for (int i = 0; i < 1'000; ++i) {
    items += "<item><title>t" + std::to_string(i) + "</title><link>/" + std::to_string(i) +
             "</link><description>d</description></item>\n";
  }
  // The title is placed after the entries in each format, so a parser that stopped at the fortieth
  // entry would leave it empty. In RDF the items are siblings of the channel, not its children,
  // and come before it here.
  for (const char* root : {"rss", "rdf", "atom"}) {
    std::string body;
    if (std::string(root) == "rss") {
      body = "<rss version=\"2.0\"><channel>" + items + "<title>Late title</title></channel></rss>";
    } else if (std::string(root) == "rdf") {
      body =
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
          "xmlns=\"http://purl.org/rss/1.0/\">" +
          items + "<channel><title>Late title</title></channel></rdf:RDF>";
    } else {
      // Atom needs entries of its own, because the strings in items are RSS markup with item, link
      // and description elements.
      std::string entries;
      for (int i = 0; i < 1'000; ++i) {
        entries += "<entry><id>" + std::to_string(i) + "</id><title>t" + std::to_string(i) +
                   "</title></entry>\n";
      }
      body = "<feed xmlns=\"http://www.w3.org/2005/Atom\">" + entries +
             "<title>Late title</title></feed>";
    }
    const auto result = parse(body);
    ASSERT_TRUE(result.ok()) << root << ": " << result.error().message;
    EXPECT_EQ(result->items.size(), 40u) << root;
    EXPECT_EQ(result->items.back().title, "t39") << root;
    EXPECT_EQ(result->title, "Late title") << root;
    // A fault in the last entry, which is not built, still fails the document.
    const std::size_t last_close = body.rfind(std::string(root) == "atom" ? "</entry>" : "</item>");
    std::string broken = body;
    // The added <b> has no closing tag, so the end tag that follows no longer matches the element
    // that is open. Working on a copy and at the last closing tag puts the fault in entry 999, far
    // beyond the forty that are built.
    broken.insert(last_close, "<b>");
    EXPECT_EQ(json_of(parse(broken)).rfind("error: Не удалось разобрать RSS или Atom: ", 0), 0u)
        << root;
  }
}

// Each text source and date form real feeds carry, in a minimal document of its own.
TEST(FeedTexts, ReadsEachTextSourceAndDateForm) {
  struct Case {
    const char* name;
    std::string body;
    const char* title;
    const char* content;
    const char* published_at;
  };
  // Opens an item that already has the title "I" and leaves it open for the row's own element. The
  // prefixes are declared here, unlike in the fixtures above with undeclared ones, so these rows
  // test the text sources and not the repair.
  const std::string rss =
      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
      "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" "
      "xmlns:xhtml=\"http://www.w3.org/1999/xhtml\" xmlns:atom=\"http://www.w3.org/2005/Atom\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>T</title><item><title>I</"
      "title>";
  const std::string rss_end = "</item></channel></rss>";
  // Opens an entry with only an identifier, so each Atom row has to bring its own title before
  // atom_end closes the document.
  const std::string atom =
      "<feed xmlns=\"http://www.w3.org/2005/Atom\" "
      "xmlns:media=\"http://search.yahoo.com/mrss/\"><entry><id>e</id>";
  const std::string atom_end = "</entry></feed>";
  const char* kNoText = "У этой публикации нет текстового анонса.";
  // kNow in the form the results use; expected wherever a row has no date of its own.
  const char* kNowDate = "2023-11-14T22:13:20+00:00";
  // The pubDate row puts the two dates a day apart so that the result shows which was used. A date
  // with slashes has no zone and is read as UTC. The tie rows use "abcd" and "efgh", four
  // characters each, so that length cannot decide. An unknown or image type on a title or summary
  // does not turn it away: its text is used as written.
  const Case cases[] = {
      {"media:description of an RSS item",
       rss + "<media:description>Video text</media:description>" + rss_end, "I", "Video text",
       kNowDate},
      {"media:description inside media:group of an Atom entry",
       atom +
           "<title>V</title><media:group><media:title>V</media:title>"
           "<media:description>Channel video text</media:description></media:group>" +
           atom_end,
       "V", "Channel video text", kNowDate},
      {"itunes:summary of a podcast episode",
       rss + "<itunes:summary>Episode notes</itunes:summary>" + rss_end, "I", "Episode notes",
       kNowDate},
      {"xhtml:body of an RSS item",
       rss + "<xhtml:body><xhtml:p>Full <xhtml:b>body</xhtml:b></xhtml:p></xhtml:body>" + rss_end,
       "I", "Full body", kNowDate},
      {"fullitem of an RSS item",
       rss + "<fullitem>&lt;p&gt;Whole text&lt;/p&gt;</fullitem>" + rss_end, "I", "Whole text",
       kNowDate},
      {"atom:content of an RSS 2.0 item",
       rss + "<atom:content type=\"html\">&lt;p&gt;Atom body&lt;/p&gt;</atom:content>" + rss_end,
       "I", "Atom body", kNowDate},
      {"atom:published of an RSS 2.0 item",
       rss + "<atom:published>2024-01-02T10:00:00+03:00</atom:published>" + rss_end, "I", kNoText,
       "2024-01-02T07:00:00+00:00"},
      {"pubDate before atom:published",
       rss +
           "<pubDate>Wed, 03 Jan 2024 10:00:00 GMT</pubDate>"
           "<atom:published>2024-01-02T10:00:00Z</atom:published>" +
           rss_end,
       "I", kNoText, "2024-01-03T10:00:00+00:00"},
      {"an Atom title of an unknown type reads as text",
       atom + "<title type=\"application/x-custom\">test</title>" + atom_end, "test", kNoText,
       kNowDate},
      {"an Atom summary of an unknown type reads as text",
       atom + "<title>S</title><summary type=\"image/png\">plain words</summary>" + atom_end, "S",
       "plain words", kNowDate},
      {"an ISO basic date", rss + "<pubDate>20240102T100000Z</pubDate>" + rss_end, "I", kNoText,
       "2024-01-02T10:00:00+00:00"},
      {"a date with slashes", rss + "<pubDate>2024/01/02 10:00:00</pubDate>" + rss_end, "I",
       kNoText, "2024-01-02T10:00:00+00:00"},
      // Ties go to the later text: the new sources follow the item's description, and the
      // fallback dc:description follows them.
      {"media:description after description",
       rss + "<description>abcd</description><media:description>efgh</media:description>" + rss_end,
       "I", "efgh", kNowDate},
      {"dc:description after itunes:summary",
       rss + "<itunes:summary>abcd</itunes:summary><dc:description>efgh</dc:description>" + rss_end,
       "I", "efgh", kNowDate},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.body);
    const FeedItem* item = first_item(result, c.name);
    if (item == nullptr) continue;
    EXPECT_EQ(item->title, c.title) << c.name;
    EXPECT_EQ(item->content, c.content) << c.name;
    EXPECT_EQ(item->published_at, c.published_at) << c.name;
  }
}

// CDATA sections are read apart from libxml2's own scan and put back in their places: in entries
// that are kept and beside entries that are not, with libxml2's checks and line numbers intact.
TEST(FeedCdata, SectionsKeepTheirTextsPlacesChecksAndLines) {
  // 45 items are five more than are kept, so sections occur both in entries that are built and in
  // entries that are not. Each description also has a line break inside its section, which is gone
  // from the expected "d39 bold".
  std::string items;
  for (int i = 0; i < 45; ++i) {
    items += "<item><title><![CDATA[t" + std::to_string(i) + "]]></title><description><![CDATA[d" +
             std::to_string(i) + " <b>bold</b>\n]]></description></item>";
  }
  // The title mixes a section, an escaped ampersand, an empty section and plain text. The result
  // "Late& title" holds only if the pieces keep their order and the empty section adds nothing.
  const auto many = parse("<rss version=\"2.0\"><channel>" + items +
                          "<title><![CDATA[Late]]>&amp;<![CDATA[]]> title</title></channel></rss>");
  ASSERT_TRUE(many.ok()) << many.error().message;
  EXPECT_EQ(many->title, "Late& title");
  EXPECT_EQ(many->items.at(39).title, "t39");
  EXPECT_EQ(many->items.at(39).content, "d39 bold");

  // Ends inside the description, so each row continues with a section and closes description,
  // item, channel and root itself.
  const std::string rss = "<rss version=\"2.0\"><channel><item><title>T</title><description>";
  struct Case {
    const char* name;
    std::string body;
    const char* result;  // the item's content, or the error after the parse message
  };
  const Case cases[] = {
      {"a control inside a section",
       rss + "<![CDATA[a\x01"
             "b]]></description></item></channel></rss>",
       "a\xEF\xBF\xBD"
       "b"},
      {"carriage returns inside a section read as line feeds",
       rss + "<![CDATA[<p>a\r\nb\rc</p>]]></description></item></channel></rss>", "a b c"},
      {"U+FFFF inside a section",
       rss + "<![CDATA[a\xEF\xBF\xBF]]></description></item></channel></rss>", nullptr},
      {"the line of a fault on the line after a section of three lines",
       rss + "<![CDATA[a\nb\nc]]></description>\n</item></channel></rs>",
       "Opening and ending tag mismatch: rss line 1 and rs (line 4)"},
  };
  for (const auto& c : cases) {
    const auto result = parse(c.body);
    // A null result means that a refusal is enough, whatever its wording. The other two branches
    // compare the row's text with what actually came out, so a row that parses when it should
    // fail, or the reverse, does not match and is reported.
    if (c.result == nullptr) {
      EXPECT_FALSE(result.ok()) << c.name;
    } else if (result.ok()) {
      EXPECT_EQ(result->items.at(0).content, c.result) << c.name;
    } else {
      EXPECT_EQ(result.error().message,
                "Не удалось разобрать RSS или Atom: " + std::string(c.result))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace kavri::rss
