/*
 * Fetches feeds and article pages and turns their bodies into text. Both paths send a checked
 * request, let check_response judge the head, read the body within the limit of their BodyRules
 * and decode it. fetch_feed first tries the address as a feed; if the body does not parse, it
 * treats the same body as a page and tries the feed links found there one after another. Errors
 * are returned as finished messages for the reader.
 */
#include "rss/feed_commands.h"

#include "rss/document_charset.h"
#include "rss/feed_discovery.h"
#include "rss/unicode_text.h"
#include "url/public_address.h"

namespace kavri::rss {
namespace {

constexpr std::string_view kFeedAccept =
    "application/rss+xml, application/atom+xml, application/feed+json, application/json, "
    "application/xml, text/xml, text/html;q=0.8, */*;q=0.1";
constexpr std::string_view kArticleAccept = "text/html, application/xhtml+xml;q=0.9, */*;q=0.1";

// A validator header made of visible ASCII and tab, else the one that was sent.
std::string chosen_validator(const CheckedResponse& response, std::string_view name,
                             std::string_view sent) {
  // Keeping the sent value matters for a 304 that does not repeat its validators: without it the
  // next refresh would have nothing to send.
  auto value = visible_header(response, name);
  return value ? std::string(*value) : std::string(sent);
}

// How one fetch words its failures after the request, and its size limit.
struct BodyRules {
  std::string_view status;  // followed by the status and "."
  std::uint64_t limit;      // on the declared length and on the bytes read
  std::string_view too_large;
  std::string_view read_failed;  // followed by the client's description
};

constexpr BodyRules kFeedRules{"Источник ответил с кодом ", kFeedSizeLimit,
                               "Источник слишком большой для KAVRI.",
                               "Не удалось прочитать ответ источника: "};
constexpr BodyRules kArticleRules{"Страница ответила с кодом ", kArticleSizeLimit,
                                  "Страница слишком большая для режима чтения KAVRI.",
                                  "Не удалось прочитать страницу статьи: "};

// What both fetches check before the body: a 2xx status, the final address, the declared
// length. Gives the content type, lowercased (empty when absent or not visible ASCII).
Result<std::string> check_response(const CheckedResponse& response, const BodyRules& rules,
                                   const NetworkAccess& network) {
  const int status = response.status();
  if (status < 200 || status > 299) {
    return make_error(std::string(rules.status) + std::to_string(status) + ".");
  }
  KAVRI_TRY(url::check_fetch_url(response.final_url(), network.policy));
  // An early refusal only. The header may be absent, and it counts the bytes before decompression,
  // so read_body still counts what arrives.
  if (auto length = declared_length(response); length && *length > rules.limit) {
    return make_error(std::string(rules.too_large));
  }
  return ascii_lower(visible_header(response, "Content-Type").value_or(""));
}

// Reads the body into one buffer, within the limit.
Result<std::string> read_body(CheckedResponse& response, const BodyRules& rules) {
  std::string buffer;
  while (true) {
    // Three outcomes: an error, an empty optional at the end of the body, or more bytes.
    auto chunk = response.read_chunk();
    if (!chunk) return make_error(std::string(rules.read_failed) + chunk.error().message);
    if (!chunk->has_value()) return buffer;
    // Checked before appending, so the buffer does not grow past the limit. The response hands out
    // the piece that crosses its own equal limit before it fails, so an oversized body ends here
    // with the "too large" text and not as a read error.
    if (buffer.size() + (*chunk)->size() > rules.limit) {
      return make_error(std::string(rules.too_large));
    }
    buffer += **chunk;
  }
}

}  // namespace

Result<std::variant<FeedDocument, NotModified>> fetch_feed_body(
    const url::Url& address, std::string_view etag, std::string_view last_modified,
    std::chrono::milliseconds timeout, bool force, const NetworkAccess& network) {
  CheckedRequest request(address);
  request.timeout = timeout;
  request.accept = std::string(kFeedAccept);
  request.etag = std::string(etag);
  request.last_modified = std::string(last_modified);
  request.timeout_message =
      "Источник не ответил за " +
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()) +
      " секунд.";
  request.failure_context = "Не удалось подключиться к источнику";
  request.force = force;
  request.body_limit = kFeedRules.limit;
  KAVRI_TRY_ASSIGN(std::unique_ptr<CheckedResponse> response,
                   send_checked_request(request, network));
  // Taken before the status is looked at, because both outcomes carry them.
  std::string new_etag = chosen_validator(*response, "ETag", etag);
  std::string new_modified = chosen_validator(*response, "Last-Modified", last_modified);
  // Must come before check_response, which refuses every status outside 200 to 299.
  if (response->status() == 304) {
    return std::variant<FeedDocument, NotModified>(
        NotModified{std::move(new_etag), std::move(new_modified)});
  }
  KAVRI_TRY_ASSIGN(const std::string content_type, check_response(*response, kFeedRules, network));
  KAVRI_TRY_ASSIGN(std::string body, read_body(*response, kFeedRules));
  FeedDocument document(response->final_url());
  // Borrowed, so the policy has to outlive the document.
  document.policy = &network.policy;
  document.body = detect_document_charset(std::move(body), content_type);
  document.content_type = content_type;
  document.etag = std::move(new_etag);
  document.last_modified = std::move(new_modified);
  return std::variant<FeedDocument, NotModified>(std::move(document));
}

Result<FeedFetchResult> fetch_feed(std::string_view url, std::string_view etag,
                                   std::string_view last_modified, bool force,
                                   const NetworkAccess& network, Clock::time_point now,
                                   const FetchTimeouts& timeouts) {
  if (trim_white_space(url).empty()) return make_error("Введите адрес сайта или RSS-ленты.");
  KAVRI_TRY_ASSIGN(url::Url address, parse_site_address(url, network.policy));
  KAVRI_TRY_ASSIGN(auto first,
                   fetch_feed_body(address, etag, last_modified, timeouts.feed, force, network));
  if (auto* unchanged = std::get_if<NotModified>(&first)) {
    FeedFetchResult result;
    // The address as the caller gave it, not the one the redirects led to.
    result.feed_url = std::string(url);
    result.not_modified = true;
    result.etag = std::move(unchanged->etag);
    result.last_modified = std::move(unchanged->last_modified);
    KAVRI_TRY(fit_stored_limits(result));
    return result;
  }
  const FeedDocument& document = std::get<FeedDocument>(first);
  // Looked up once in the first body and reused for the candidates below, so a feed found through
  // a page is parsed with that page's icon.
  const std::optional<url::Url> icon =
      discover_site_icon(document.body, document.final_url, network.policy);
  // A parse failure is not reported: the body may be an ordinary page that links to its feed.
  if (auto parsed = parse_feed_document(document, icon, now)) {
    KAVRI_TRY(fit_stored_limits(*parsed));
    return parsed;
  }
  for (const url::Url& candidate : discover_feed_links(document.body, document.final_url)) {
    // These links come from the page's content, so each one is checked before it is requested.
    if (!url::check_fetch_url(candidate, network.policy)) continue;
    // The stored validators belong to the first address, so a candidate is fetched without them.
    auto fetched = fetch_feed_body(candidate, "", "", timeouts.candidate, true, network);
    // One broken candidate does not end the search; the next link gets its turn.
    if (!fetched) continue;
    auto* candidate_document = std::get_if<FeedDocument>(&*fetched);
    if (candidate_document == nullptr) continue;
    auto parsed = parse_feed_document(*candidate_document, icon, now);
    // The first candidate that parses and fits wins. One that does not fit is skipped, whereas the
    // same failure in a direct feed above is returned as an error.
    if (parsed && fit_stored_limits(*parsed)) return parsed;
  }
  return make_error(
      "На этом сайте не найден рабочий RSS, Atom или JSON Feed. Можно вставить прямую ссылку на "
      "ленту.");
}

Result<FullArticlePage> fetch_full_article(std::string_view url, const NetworkAccess& network,
                                           const FetchTimeouts& timeouts) {
  if (trim_white_space(url).empty()) return make_error("У публикации отсутствует адрес оригинала.");
  KAVRI_TRY_ASSIGN(url::Url address, parse_site_address(url, network.policy));
  CheckedRequest request(address);
  request.timeout = timeouts.article;
  request.accept = std::string(kArticleAccept);
  request.timeout_message = "Страница не ответила за 15 секунд.";
  request.failure_context = "Не удалось загрузить страницу статьи";
  // No validators are sent, since the whole page is needed and a 304 would be refused as a bad
  // status.
  request.force = true;
  request.body_limit = kArticleRules.limit;
  KAVRI_TRY_ASSIGN(std::unique_ptr<CheckedResponse> response,
                   send_checked_request(request, network));
  KAVRI_TRY_ASSIGN(const std::string content_type,
                   check_response(*response, kArticleRules, network));
  // A missing type is let through; only a declared type other than HTML is refused, before the
  // body is read. A search is used because parameters may follow, as in "text/html;
  // charset=utf-8".
  if (!content_type.empty() && content_type.find("text/html") == std::string::npos &&
      content_type.find("application/xhtml+xml") == std::string::npos) {
    return make_error("По этому адресу открывается не HTML-страница.");
  }
  FullArticlePage page;
  page.final_url = response->final_url().href();
  KAVRI_TRY_ASSIGN(std::string body, read_body(*response, kArticleRules));
  page.html = detect_document_charset(std::move(body), content_type);
  // Tested after decoding, so a page of nothing but white space also counts as empty.
  if (trim_white_space(page.html).empty()) return make_error("Сайт вернул пустую страницу.");
  return page;
}

}  // namespace kavri::rss
