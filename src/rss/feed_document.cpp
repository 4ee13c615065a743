/*
 * Decides whether a fetched document is a JSON Feed or an XML feed and builds the common
 * FeedFetchResult from it. The JSON path is here: the feed's site address is settled first,
 * because every entry resolves its link against it, and each entry's images then resolve against
 * that link. XML documents are handed to parse_xml_feed. Addresses taken from the feed are checked
 * against the document's policy, which must therefore be set.
 */
#include "rss/feed_document.h"

#include "base/ascii.h"
#include "base/byte_scan.h"
#include "json/parse.h"
#include "rss/feed_dates.h"
#include "rss/html_text.h"
#include "rss/unicode_text.h"
#include "url/public_address.h"

namespace kavri::rss {
namespace {

constexpr std::string_view kJsonFeedMarker = "jsonfeed.org/version/";

bool contains_ci(std::string_view text, std::string_view needle) {
  return find_ascii_ci(text, needle) != std::string_view::npos;
}

// Only a test of shape: a body that does not parse gives false, not an error, so the caller can
// still try it as XML.
bool looks_like_json_feed(std::string_view body) {
  auto value = json::parse_value(body);
  if (!value || !value->is_object()) return false;
  const json::Value* version = value->find("version");
  const json::Value* items = value->find("items");
  return version != nullptr && version->is_string() &&
         version->as_string().find(kJsonFeedMarker) != std::string::npos && items != nullptr &&
         items->is_array();
}

// The resolver holds references, so base and policy must outlive it.
ImageAddressResolver resolver_for(const url::Url& base, const url::AddressPolicy& policy) {
  return
      [&base, &policy](std::string_view value) { return resolve_public_url(&base, value, policy); };
}

Result<FeedFetchResult> parse_json_feed(const FeedDocument& document,
                                        const std::optional<url::Url>& page_icon,
                                        Clock::time_point now) {
  auto feed = json_feed_from_json(document.body);
  if (!feed) return make_error("Не удалось разобрать JSON Feed: " + feed.error().message);
  // The home page is used only if it parses and passes the policy; otherwise the origin of the
  // address the document came from stands in, so site is always set below.
  std::optional<url::Url> site;
  if (feed->home_page_url) {
    auto parsed = url::Url::parse(*feed->home_page_url, &document.final_url);
    if (parsed && url::check_fetch_url(*parsed, *document.policy)) site = std::move(parsed).value();
  }
  if (!site) site = origin_url(document.final_url);

  FeedFetchResult result;
  const std::size_t count = std::min(feed->items.size(), kMaxItems);
  for (std::size_t i = 0; i < count; ++i) {
    result.items.push_back(normalize_feed_entry(feed->items[i], i, *site, now, *document.policy));
  }
  // Normalizing drops no entry, so this means that the feed's own list was empty.
  if (result.items.empty()) {
    return make_error("JSON Feed найден, но в нём нет доступных публикаций.");
  }
  std::string title = feed->title ? html_to_text(*feed->title) : std::string();
  if (title.empty()) title = std::string(site->hostname());
  if (title.empty()) title = "JSON Feed";
  result.title = std::move(title);
  // An icon passed in by the caller wins over the feed's own. Without it, the first of icon and
  // favicon that resolves is taken, then the site's fallback.
  if (page_icon) {
    result.favicon_url = page_icon->href();
  } else {
    for (const auto* icon : {&feed->icon, &feed->favicon}) {
      if (!*icon) continue;
      if (auto url = resolve_public_url(&*site, **icon, *document.policy)) {
        result.favicon_url = std::move(*url);
        break;
      }
    }
    if (result.favicon_url.empty()) {
      result.favicon_url = site_icon_fallback(*site, *document.policy);
    }
  }
  result.feed_url = document.final_url.href();
  result.site_url = site->href();
  result.etag = document.etag;
  result.last_modified = document.last_modified;
  return result;
}

}  // namespace

FeedItem normalize_feed_entry(const JsonFeedItem& item, std::size_t index, const url::Url& site_url,
                              Clock::time_point now, const url::AddressPolicy& policy) {
  FeedItem out;
  // Link.
  url::Url link = site_url;
  // external_url counts only when url is absent. A url that is present but refused leaves the link
  // at the site's address.
  const std::optional<std::string>& link_text = item.url ? item.url : item.external_url;
  if (link_text) {
    auto parsed = url::Url::parse(*link_text, &site_url);
    if (parsed && url::check_fetch_url(*parsed, policy)) link = std::move(parsed).value();
  }
  // Candidates: the longest wins, the earliest among equals.
  std::optional<std::string> chosen;
  std::size_t chosen_length = 0;
  const std::string candidates[] = {
      item.content_text.value_or(""),
      item.content_html ? html_to_text(*item.content_html) : std::string(),
      item.summary ? html_to_text(*item.summary) : std::string(),
  };
  for (const std::string& candidate : candidates) {
    // The suffix is cut before measuring, so it cannot make a short candidate win.
    std::string stripped = strip_read_more_suffix(candidate);
    if (stripped.empty()) continue;
    // Counted in characters, not bytes: "привет" is 6 here but 12 bytes in UTF-8, so Cyrillic text
    // gains no advantage over Latin.
    const std::size_t length = count_scalars(stripped);
    if (!chosen || length > chosen_length) {
      chosen = std::move(stripped);
      chosen_length = length;
    }
  }
  set_item_text(out, std::move(chosen));
  // Image.
  std::optional<std::string> image;
  for (const auto* field : {&item.image, &item.banner_image}) {
    if (!image && *field) image = resolve_public_url(&link, **field, policy);
  }
  if (!image) {
    // Reached only when neither image field resolved. An attachment whose address is refused
    // leaves image empty, and the next one is tried.
    for (const auto& attachment : item.attachments) {
      if (!attachment.mime_type || !attachment.url) continue;
      if (to_lower_full(*attachment.mime_type).rfind("image/", 0) != 0) continue;
      image = resolve_public_url(&link, *attachment.url, policy);
      if (image) break;
    }
  }
  if (!image && item.content_html)
    image = html_first_image(*item.content_html, resolver_for(link, policy));
  out.image_url = image.value_or("");
  // Title and date.
  const std::string title_text = item.title ? html_to_text(*item.title) : std::string();
  const std::string full_title = title_text.empty() ? std::string(kUntitledItem) : title_text;
  out.title = item_title(title_text);
  // date_modified is read only when date_published is absent; a published date that is not valid
  // RFC 3339 leads to the current time instead.
  const std::optional<std::string>& date =
      item.date_published ? item.date_published : item.date_modified;
  std::optional<DateTime> when;
  if (date) when = parse_rfc3339(*date);
  // A parsed date keeps its own offset: "2024-01-02T10:00:00+03:00" is held as 07:00 UTC with
  // offset 10800 and written as 10:00+03:00 again. The current time is written in UTC.
  out.published_at =
      when ? format_rfc3339(*when, true) : format_rfc3339(date_time_from(now), false);
  out.id = item_identifier(item.id.value_or(""), full_title, link.href(), index);
  out.url = link.href();
  return out;
}

Result<FeedFetchResult> parse_feed_document(const FeedDocument& document,
                                            const std::optional<url::Url>& page_icon,
                                            Clock::time_point now) {
  const std::string_view body = document.body;
  // A leading brace is enough, so a JSON Feed served under another type is still found. JSON that
  // is not a feed falls through to the XML test.
  if (document.content_type.find("json") != std::string::npos ||
      trim_white_space_start(body).rfind('{', 0) == 0) {
    if (looks_like_json_feed(body)) return parse_json_feed(document, page_icon, now);
  }
  // The root tags are searched for anywhere in the body and in any ASCII case, so a wrong content
  // type does not matter. The content type itself matches only in lower case.
  if (contains_ci(body, "<rss") || contains_ci(body, "<feed") || contains_ci(body, "<rdf:rdf") ||
      document.content_type.find("rss") != std::string::npos ||
      document.content_type.find("atom") != std::string::npos) {
    return parse_xml_feed(document, page_icon, now);
  }
  return make_error("Документ не является RSS, Atom или JSON Feed.");
}

}  // namespace kavri::rss
