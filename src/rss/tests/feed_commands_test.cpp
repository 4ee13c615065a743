/*
 * Exercises feed and article fetching over HTTP against a small test server. The handler `site`
 * turns each request target into a prepared answer, and some targets carry their own parameters,
 * such as a size or a content coding. A test builds an address with `net.url`, passes
 * `net.access()` and a set of time-outs to the fetcher, and compares the result or the exact
 * Russian error text. Routes and expectations are therefore coupled: a changed header, body or
 * status in a route changes what the tests further down may expect. The last test runs on servers
 * of its own, because discovery there depends on which guessed paths exist.
 */
#include "rss/feed_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "base/stored_field_limits.h"
#include "json/parse.h"
#include "rss/testing/content_coding.h"
#include "rss/testing/network_fixture.h"

namespace kavri::rss {
namespace {

using testing::HttpRequest;
using testing::HttpResponse;
using testing::NetworkFixture;

// The item has a title but no link, and the feed carries no address of its own, so a `feed_url` in
// a result comes from the request and its redirects, not from this text.
const std::string kRss =
    "<rss version=\"2.0\"><channel><title>Feed</title><item><title>One</title></item></channel>"
    "</rss>";

// Far past every limit, and past what libcurl holds for a paused transfer (64 MB).
constexpr std::uint64_t kInflated = 100'000'000;

// SIZE spaces in CODING, made once for all the tests.
const std::string& encoded_spaces_once(const std::string& coding, std::uint64_t size) {
  // The lock covers both the lookup and the making of a body, so two requests for the same body
  // cannot build it twice. The returned reference stays good after the lock is released: a
  // `std::map` does not move its elements when it grows, and nothing here is erased.
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::uint64_t>, std::string> made;
  std::lock_guard lock(mutex);
  // `added` is true only for the call that created the entry, which still holds an empty string at
  // that point and is filled on the next line.
  auto [at, added] = made.try_emplace({coding, size});
  if (added) at->second = testing::encoded_spaces(coding, size);
  return at->second;
}

// A feed whose texts, addresses and validators each run PAD past the stored-field limits (or,
// with a negative PAD, stop that short of them): /sized/PAD/ORIGIN, ORIGIN the server's own.
HttpResponse sized_feed(const std::string& target) {
  const std::size_t slash = target.find('/', 7);
  const long pad = std::stol(target.substr(7, slash - 7));
  const std::string origin = target.substr(slash + 1);
  // The limit applies to the whole address, so the origin and "/item?" count towards it and only
  // the remainder is filled with "a". With a PAD of 1 the result is exactly one character past the
  // limit. A negative PAD works too: converted to the unsigned type it wraps, and the sum comes
  // out as the limit less that many.
  auto address = [&](std::size_t limit) {
    std::string out = origin + "/item?";
    out.resize(limit + pad, 'a');
    return out;
  };
  auto text = [&](std::size_t limit) { return std::string(limit + pad, 'x'); };
  // The channel link stays short at any PAD. It is the address that an item with an over-long link
  // falls back to, so it has to survive the limits itself.
  const std::string rss =
      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><title>" +
      text(stored_limits::fetched::feed_title_characters) + "</title><link>" + origin +
      "/</link><item><title>" + text(stored_limits::fetched::item_title_characters) +
      "</title><link>" + address(stored_limits::web_address) + "</link><guid>" +
      text(stored_limits::fetched::item_id_characters) + "</guid><media:thumbnail url=\"" +
      address(stored_limits::web_address) + "\"/></item></channel></rss>";
  return HttpResponse{200,
                      {{"Content-Type", "application/rss+xml"},
                       {"ETag", text(stored_limits::feed::etag)},
                       {"Last-Modified", text(stored_limits::feed::last_modified)}},
                      rss};
}

// Targets with a parameter are matched by prefix first, the others by their whole text. Whatever
// is not listed gets a 404, and the tests count on that for addresses that discovery guesses as
// well as for "/missing" and "/nothing".
HttpResponse site(const HttpRequest& request) {
  const std::string& t = request.target;
  if (t.rfind("/sized/", 0) == 0) return sized_feed(t);
  // /encoded/CODING/SIZE: SIZE spaces once decoded, sent in CODING.
  if (t.rfind("/encoded/", 0) == 0) {
    // "/encoded/" is nine characters: in "/encoded/gzip/500" the slash is found at 13, so the
    // coding is the four characters from 9 and the size is 500.
    const std::size_t slash = t.find('/', 9);
    const std::string coding = t.substr(9, slash - 9);
    const std::uint64_t size = std::stoull(t.substr(slash + 1));
    return HttpResponse{200,
                        {{"Content-Type", "text/html"}, {"Content-Encoding", coding}},
                        encoded_spaces_once(coding, size)};
  }
  // Offers an icon, a feed link and an anchor at once. The anchor's target is not served, so only
  // the link element can lead to a feed from the markup.
  if (t == "/page") {
    return HttpResponse{200,
                        {{"Content-Type", "text/html"}},
                        "<html><head><link rel=icon href='/i.png'>"
                        "<link rel=alternate type=application/rss+xml href='/news.rss'></head>"
                        "<body><a href='/rss.php'>x</a></body></html>"};
  }
  // The page links to this address, but the result must name the one behind the redirect. The
  // entity tag is sent only by "/real.rss", so finding it in the result shows that the validators
  // come from the final answer.
  if (t == "/news.rss") return HttpResponse{302, {{"Location", "/real.rss"}}, ""};
  if (t == "/real.rss") return HttpResponse{200, {{"ETag", "\"c\""}}, kRss};
  if (t == "/anchor") {
    return HttpResponse{200, {}, "<a href='/blog/feed'>Feed</a>"};
  }
  if (t == "/blog/feed") return HttpResponse{200, {}, kRss};
  if (t == "/guess/") return HttpResponse{200, {}, "<p>nothing</p>"};
  // A guess that fails with a server error must not end the search; "/feed/rss" at the root is the
  // one that answers.
  if (t == "/guess/feed") return HttpResponse{503, {}, ""};
  if (t == "/feed/rss") return HttpResponse{200, {}, kRss};
  // Answers 304 only when the tag "v1" arrives, and otherwise sends the feed with a new tag. The
  // status thus reveals whether the client sent its validator.
  if (t == "/cond") {
    const std::string* tag = request.header("If-None-Match");
    if (tag && *tag == "\"v1\"") return HttpResponse{304, {}, ""};
    return HttpResponse{200, {{"ETag", "\"v2\""}}, kRss};
  }
  if (t == "/down") return HttpResponse{503, {}, ""};
  if (t == "/not-modified") return HttpResponse{304, {}, ""};
  // The body is empty, so the "too large" text expected for this path can come only from the
  // declared length, before any content is read.
  if (t == "/declared") return HttpResponse{200, {{"Content-Length", "10000001"}}, ""};
  // Spaces after the closing tag leave the XML well formed, so the body reaches the limit to the
  // byte and is still a feed.
  if (t == "/exact") {
    std::string body = kRss;
    body.resize(kFeedSizeLimit, ' ');
    HttpResponse r{200, {}, body};
    return r;
  }
  // Chunked transfer announces no length, so the extra byte can be noticed only by counting while
  // the body is read.
  if (t == "/over") {
    HttpResponse r{200, {}, std::string(kFeedSizeLimit + 1, ' ')};
    r.chunked = true;
    return r;
  }
  // Checks three things at once: the content type is matched without regard to case, the charset
  // in the header selects the decoding, and white space is removed at the start but not at the
  // end.
  if (t == "/article") {
    return HttpResponse{200,
                        {{"Content-Type", "TEXT/HTML; charset=windows-1251"}},
                        "\n\n <p>\xCF\xF0\xE8\xE2\xE5\xF2</p>\n"};
  }
  // One branch serves both paths, and the target decides which part is held back: the whole
  // answer, or just the body after the head has gone out. The fetchers report these two cases with
  // different texts.
  if (t == "/stall-head" || t == "/stall-body") {
    HttpResponse r{200, {{"Content-Type", "text/html"}}, kRss};
    r.stall_before_head = t == "/stall-head";
    r.stall_before_body = t == "/stall-body";
    return r;
  }
  // The one working feed stands last, behind a stalled head, a stalled body, a redirect to a
  // refused address, a 503 and a page that is no feed.
  if (t == "/slow-candidates") {
    return HttpResponse{200,
                        {{"Content-Type", "text/html"}},
                        "<link rel=alternate type=application/rss+xml href='/stall-head'>"
                        "<link rel=alternate type=application/rss+xml href='/stall-body'>"
                        "<link rel=alternate type=application/rss+xml href='/to-private'>"
                        "<link rel=alternate type=application/rss+xml href='/down'>"
                        "<link rel=alternate type=application/rss+xml href='/guess/'>"
                        "<link rel=alternate type=application/rss+xml href='/real.rss'>"};
  }
  // The request itself goes to an allowed address, so the refusal has to come from checking the
  // redirect's target.
  if (t == "/to-private") {
    return HttpResponse{302, {{"Location", "http://private.example.com/feed"}}, ""};
  }
  if (t == "/pdf") return HttpResponse{200, {{"Content-Type", "application/pdf"}}, "x"};
  // The type is HTML and the status 200, so the page passes those checks and fails only because
  // nothing is left after trimming.
  if (t == "/blank") return HttpResponse{200, {{"Content-Type", "text/html"}}, " \n\t "};
  return HttpResponse{404, {}, ""};
}

// Time-outs that a loaded machine never reaches, for every test that is not about them: a
// 10 MB body must not fail by time instead of by size.
const FetchTimeouts kUnhurried{std::chrono::minutes(10), std::chrono::minutes(10),
                               std::chrono::minutes(10)};

// GoogleTest makes a new fixture object for each test, so each gets its own server. `fetch` takes
// a path on that server; tests that need a foreign address, a leading space or other time-outs
// call `fetch_feed` directly.
struct FetchFeed : ::testing::Test {
  NetworkFixture net{site};
  Result<FeedFetchResult> fetch(const std::string& path, std::string etag = "",
                                bool force = false) {
    return fetch_feed(net.url(path), etag, "", force, net.access(), Clock::now(), kUnhurried);
  }
};

TEST_F(FetchFeed, DiscoversFromLinkAnchorAndGuesses) {
  auto linked = fetch("/page");
  ASSERT_TRUE(linked.ok()) << linked.error().message;
  // "/page" links to "/news.rss", which redirects to "/real.rss"; the final address is what gets
  // reported.
  EXPECT_EQ(linked->feed_url, net.url("/real.rss"));
  EXPECT_EQ(linked->favicon_url, net.url("/i.png"));
  EXPECT_EQ(linked->etag, "\"c\"");

  auto anchored = fetch("/anchor");
  ASSERT_TRUE(anchored.ok()) << anchored.error().message;
  EXPECT_EQ(anchored->feed_url, net.url("/blog/feed"));

  auto guessed = fetch("/guess/");  // /feed 404, /feed/rss answers
  ASSERT_TRUE(guessed.ok()) << guessed.error().message;
  EXPECT_EQ(guessed->feed_url, net.url("/feed/rss"));
}

// What the page stores from a fetch must fit the limits it restores backups against: at the
// limits everything stays, past them the texts are cut and the rest dropped or replaced.
TEST_F(FetchFeed, KeepsWhatThePageStoresWithinTheStoredFieldLimits) {
  const std::string origin = net.url("");
  // The last character is dropped because `sized_feed` adds the slash after the origin itself.
  const std::string at_origin = origin.substr(0, origin.size() - 1);
  auto at_limits = fetch("/sized/0/" + at_origin);
  ASSERT_TRUE(at_limits) << at_limits.error().message;
  ASSERT_EQ(at_limits->items.size(), 1u);
  const FeedItem& kept = at_limits->items[0];
  EXPECT_EQ(kept.url.size(), stored_limits::web_address);
  EXPECT_EQ(kept.image_url.size(), stored_limits::web_address);
  EXPECT_EQ(kept.id.size(), stored_limits::fetched::item_id_characters);
  EXPECT_EQ(at_limits->title.size(), stored_limits::fetched::feed_title_characters);
  EXPECT_EQ(at_limits->etag.size(), stored_limits::feed::etag);
  EXPECT_EQ(at_limits->last_modified.size(), stored_limits::feed::last_modified);

  auto past = fetch("/sized/1/" + at_origin);
  ASSERT_TRUE(past) << past.error().message;
  ASSERT_EQ(past->items.size(), 1u);
  const FeedItem& bounded = past->items[0];
  // A shortened address would point somewhere else, so the item's link is replaced whole by the
  // site's address and the image address is dropped. The id and the titles are still usable when
  // cut, so they end at exactly their limits.
  EXPECT_EQ(bounded.url, past->site_url);
  EXPECT_EQ(bounded.image_url, "");
  EXPECT_EQ(bounded.id.size(), stored_limits::fetched::item_id_characters);
  EXPECT_EQ(bounded.title.size(), stored_limits::fetched::item_title_characters);
  EXPECT_EQ(past->title.size(), stored_limits::fetched::feed_title_characters);
  // The feed keeps the validators it has (here none were sent).
  EXPECT_EQ(past->etag, "");
  EXPECT_EQ(past->last_modified, "");

  // Every item id the host makes, behind the longest feed id the library takes, is an article id
  // the backup reader takes (each character at most two UTF-16 units).
  static_assert(stored_limits::feed::id + 1 + 2 * stored_limits::fetched::item_id_characters <=
                stored_limits::article::id);
}

TEST_F(FetchFeed, AnswersNotModifiedWithTheValidators) {
  // The address is passed with a leading space. The request still succeeds, yet the unchanged
  // result returns the address exactly as given, space included. The 304 carries no tag, so the
  // "v1" in the result is the caller's own.
  auto unchanged = fetch_feed(" " + net.url("/cond"), "\"v1\"", "", false, net.access(),
                              Clock::now(), kUnhurried);
  ASSERT_TRUE(unchanged.ok()) << unchanged.error().message;
  EXPECT_EQ(feed_fetch_result_to_json(*unchanged),
            R"({"title":"","feedUrl":" )" + net.url("/cond") +
                R"(","siteUrl":"","faviconUrl":"","notModified":true,"etag":"\"v1\"",)"
                R"("lastModified":"","items":[]})");
  // The same tag would earn a 304 if it were sent, so getting the feed with "v2" shows that
  // forcing leaves the validator out of the request.
  auto forced = fetch("/cond", "\"v1\"", true);
  ASSERT_TRUE(forced.ok());
  EXPECT_FALSE(forced->not_modified);
  EXPECT_EQ(forced->etag, "\"v2\"");
}

TEST_F(FetchFeed, ReportsStatusSizeAndAddressFailures) {
  struct Case {
    std::string address;
    std::string message;
  };
  // An error status on the first document is final. This site does serve a feed at "/feed/rss",
  // which discovery would guess, yet the 503 and 404 rows expect the status text. The last row
  // swaps the seven characters of "/guess/" for "/nothing", which gives an unserved path on the
  // same server.
  const Case cases[] = {
      {"   ", "Введите адрес сайта или RSS-ленты."},
      {net.url("/down"), "Источник ответил с кодом 503."},
      {net.url("/missing"), "Источник ответил с кодом 404."},
      {net.url("/declared"), "Источник слишком большой для KAVRI."},
      {net.url("/over"), "Источник слишком большой для KAVRI."},
      {"http://localhost/feed", "Локальные и служебные адреса не поддерживаются."},
      {net.url("/guess/").replace(net.url("/guess/").find("/guess/"), 7, "/nothing"),
       "Источник ответил с кодом 404."},
  };
  for (const auto& c : cases) {
    auto result = fetch_feed(c.address, "", "", false, net.access(), Clock::now(), kUnhurried);
    ASSERT_FALSE(result.ok()) << c.address;
    EXPECT_EQ(result.error().message, c.message) << c.address;
  }
  // The limit is inclusive: a body of exactly that size is read, while "/over", one byte longer,
  // is refused.
  auto exact = fetch("/exact");
  EXPECT_TRUE(exact.ok()) << exact.error().message;
}

TEST_F(FetchFeed, CountsEncodedBodiesAsDecodedAndStopsAtTheLimit) {
  for (const std::string_view name : testing::kContentCodings) {
    const std::string coding(name);
    SCOPED_TRACE(coding);
    const auto path = [&](std::uint64_t size) {
      return net.url("/encoded/" + coding + "/" + std::to_string(size));
    };
    // One size is a single byte past the limit and the other far beyond it. Both must give the
    // same text, so the count has to be taken on decoded bytes and the transfer ended without
    // waiting for the rest.
    for (const std::uint64_t size : {kFeedSizeLimit + 1, kInflated}) {
      auto feed = fetch_feed(path(size), "", "", false, net.access(), Clock::now(), kUnhurried);
      ASSERT_FALSE(feed.ok()) << size;
      EXPECT_EQ(feed.error().message, "Источник слишком большой для KAVRI.") << size;
    }
    // A body of the limit itself is read (spaces are no feed: discovery goes on from them).
    auto whole =
        fetch_feed(path(kFeedSizeLimit), "", "", false, net.access(), Clock::now(), kUnhurried);
    // Only the size text is ruled out. Discovery may find a feed from here or end with another
    // text, and "read" takes the place of a message on success so that either outcome can be
    // compared.
    EXPECT_NE(whole.ok() ? "read" : whole.error().message, "Источник слишком большой для KAVRI.");

    for (const std::uint64_t size : {kArticleSizeLimit + 1, kInflated}) {
      auto page = fetch_full_article(path(size), net.access(), kUnhurried);
      ASSERT_FALSE(page.ok()) << size;
      EXPECT_EQ(page.error().message, "Страница слишком большая для режима чтения KAVRI.") << size;
    }
    // The "empty page" text is the proof that the size was accepted: the blank check is reached
    // only once the whole body has been read.
    auto blank = fetch_full_article(path(kArticleSizeLimit), net.access(), kUnhurried);
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(blank.error().message, "Сайт вернул пустую страницу.");
  }
}

TEST_F(FetchFeed, TimeOutsEndStalledRequestsWithTheirTexts) {
  // Whole seconds name the feed's time-out in its text; the other cases need no whole second.
  const FetchTimeouts one_second{std::chrono::seconds(1), std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(300)};
  const FetchTimeouts short_ones{std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(300)};
  auto head =
      fetch_feed(net.url("/stall-head"), "", "", false, net.access(), Clock::now(), one_second);
  ASSERT_FALSE(head.ok());
  // The number in this text follows the configured time-out, here one second.
  EXPECT_EQ(head.error().message, "Источник не ответил за 1 секунд.");
  // Once the head is in, running out of time is a failed read, not the time-out text.
  auto body =
      fetch_feed(net.url("/stall-body"), "", "", false, net.access(), Clock::now(), short_ones);
  ASSERT_FALSE(body.ok());
  // `rfind` with position 0 tests for a prefix. What follows the colon describes the transport
  // failure and is left open.
  EXPECT_EQ(body.error().message.rfind("Не удалось прочитать ответ источника: ", 0), 0u)
      << body.error().message;

  auto page_head = fetch_full_article(net.url("/stall-head"), net.access(), short_ones);
  ASSERT_FALSE(page_head.ok());
  // The time-out passed here is 300 ms, yet the text says 15 seconds: unlike the feed's text, it
  // is not built from the value passed in.
  EXPECT_EQ(page_head.error().message, "Страница не ответила за 15 секунд.");
  auto page_body = fetch_full_article(net.url("/stall-body"), net.access(), short_ones);
  ASSERT_FALSE(page_body.ok());
  EXPECT_EQ(page_body.error().message.rfind("Не удалось прочитать страницу статьи: ", 0), 0u)
      << page_body.error().message;

  // Candidates that run out of time, lead to a refused address, fail or are no feed are
  // skipped; the first document keeps its own budget.
  const FetchTimeouts slow_candidates{std::chrono::minutes(10), std::chrono::milliseconds(300),
                                      std::chrono::minutes(10)};
  // Only the candidates' time-out is short. Each stalled candidate must use up its own 300 ms
  // without failing the whole fetch.
  auto found = fetch_feed(net.url("/slow-candidates"), "", "", false, net.access(), Clock::now(),
                          slow_candidates);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found->feed_url, net.url("/real.rss"));
}

TEST_F(FetchFeed, ArticlePages) {
  auto page = fetch_full_article(net.url("/article"), net.access(), kUnhurried);
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(page->html, "<p>Привет</p>\n");
  EXPECT_EQ(page->final_url, net.url("/article"));
  struct Case {
    std::string path;
    std::string message;
  };
  // `fetch_full_article` takes no validators, so a 304 is for it an error status like a 503. The
  // "/declared" and "/over" rows cover both ways of noticing a large page: by its header and by
  // counting.
  const Case cases[] = {
      {"/pdf", "По этому адресу открывается не HTML-страница."},
      {"/blank", "Сайт вернул пустую страницу."},
      {"/down", "Страница ответила с кодом 503."},
      {"/not-modified", "Страница ответила с кодом 304."},
      {"/declared", "Страница слишком большая для режима чтения KAVRI."},
      {"/over", "Страница слишком большая для режима чтения KAVRI."},
      {"   ", "У публикации отсутствует адрес оригинала."},
      {"/cond", "Страница ответила с кодом 200."},
  };
  for (const auto& c : cases) {
    // Paths are turned into addresses on the test server, while the blank entry is passed on
    // unchanged to reach the check for a missing address. `front()` needs a non-empty string, so a
    // new row must not have an empty path.
    auto result = fetch_full_article(c.path.front() == '/' ? net.url(c.path) : c.path, net.access(),
                                     kUnhurried);
    if (c.path == "/cond") {
      EXPECT_TRUE(result.ok());  // no content type: accepted as HTML
      continue;
    }
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().message, c.message) << c.path;
  }
}

// What discovery does when the first document is no feed it can use, on a site of its own.
TEST(FetchFeedDiscovery, SkipsFailedCandidatesAndEndsWithItsOwnText) {
  // A valid JSON Feed that lists no items. It contains no links to other feeds either, so
  // discovery starting from it can succeed only by guessing paths.
  const std::string empty_json = R"({"version":"https://jsonfeed.org/version/1.1","items":[]})";
  auto handler = [&](const HttpRequest& request) {
    const std::string& t = request.target;
    if (t == "/empty.json" || t == "/only/empty.json") {
      return HttpResponse{200, {{"Content-Type", "application/feed+json"}}, empty_json};
    }
    if (t == "/refused") {
      return HttpResponse{200,
                          {{"Content-Type", "text/html"}},
                          "<link rel=alternate type=application/rss+xml href='/to-private'>"
                          "<link rel=alternate type=application/rss+xml href='/second.rss'>"};
    }
    if (t == "/to-private") {
      return HttpResponse{302, {{"Location", "http://private.example.com/feed"}}, ""};
    }
    if (t == "/second.rss") return HttpResponse{200, {}, kRss};
    if (t == "/feed") return HttpResponse{200, {}, kRss};
    return HttpResponse{404, {}, ""};
  };
  // The handler refers to `empty_json` by reference. Locals are destroyed in reverse order, so the
  // server, declared later, is gone before the string it reads from.
  NetworkFixture net{handler};
  auto fetch = [&](const std::string& path) {
    return fetch_feed(net.url(path), "", "", false, net.access(), Clock::now(), kUnhurried);
  };

  // A candidate redirected to a refused address is skipped, and the next one is the answer.
  auto refused = fetch("/refused");
  ASSERT_TRUE(refused.ok()) << refused.error().message;
  EXPECT_EQ(refused->feed_url, net.url("/second.rss"));

  // A JSON Feed without items is no answer: discovery runs on its text and finds the site's feed.
  auto discovered = fetch("/empty.json");
  ASSERT_TRUE(discovered.ok()) << discovered.error().message;
  // Nothing in the JSON names "/feed"; it is found because discovery guesses that path at the root
  // of the site.
  EXPECT_EQ(discovered->feed_url, net.url("/feed"));

  // Where no candidate parses either, the user reads discovery's own text, not a parse error.
  NetworkFixture bare{[&](const HttpRequest& request) {
    // This server has one document and answers 404 to everything else, so no guess can succeed.
    if (request.target == "/only/empty.json") {
      return HttpResponse{200, {{"Content-Type", "application/feed+json"}}, empty_json};
    }
    return HttpResponse{404, {}, ""};
  }};
  auto none = fetch_feed(bare.url("/only/empty.json"), "", "", false, bare.access(), Clock::now(),
                         kUnhurried);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message,
            "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку "
            "на ленту.");
}

}  // namespace
}  // namespace kavri::rss
