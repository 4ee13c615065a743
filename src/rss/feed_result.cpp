/*
 * Turns feed data into the stored and answered form: it writes results as JSON, fills in and cuts
 * the text fields of an item, and resolves addresses under a policy. The item helpers each settle
 * one field, while fit_stored_limits goes over an assembled result and rewrites it in place. Text
 * limits here count Unicode scalars, whereas address and validator limits count bytes. The
 * functions share no state and hand on their outcome through return values or the object passed
 * in.
 */
#include "rss/feed_result.h"

#include <openssl/evp.h>

#include "base/hex.h"
#include "base/stored_field_limits.h"
#include "json/writer.h"
#include "rss/unicode_text.h"
#include "url/public_address.h"

namespace kavri::rss {

namespace {

void write_item(json::Writer& w, const FeedItem& item, bool body) {
  w.begin_object();
  w.key("id"), w.string_value(item.id);
  w.key("title"), w.string_value(item.title);
  w.key("url"), w.string_value(item.url);
  w.key("publishedAt"), w.string_value(item.published_at);
  w.key("excerpt"), w.string_value(item.excerpt);
  // The comma operator puts key and value under the one condition; split into two statements, the
  // value would be written without its key.
  if (body) w.key("content"), w.string_value(item.content);
  w.key("imageUrl"), w.string_value(item.image_url);
  w.end_object();
}

}  // namespace

std::string feed_fetch_result_to_json(const FeedFetchResult& result) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("title"), w.string_value(result.title);
  w.key("feedUrl"), w.string_value(result.feed_url);
  w.key("siteUrl"), w.string_value(result.site_url);
  w.key("faviconUrl"), w.string_value(result.favicon_url);
  w.key("notModified"), w.bool_value(result.not_modified);
  w.key("etag"), w.string_value(result.etag);
  w.key("lastModified"), w.string_value(result.last_modified);
  w.key("items");
  w.begin_array();
  for (const FeedItem& item : result.items) write_item(w, item, !result.bodies_left_out);
  w.end_array();
  if (result.kept_texts != 0) w.key("keptTexts"), w.uint_value(result.kept_texts);
  w.end_object();
  return out;
}

std::string full_article_page_to_json(const FullArticlePage& page) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("html"), w.string_value(page.html);
  w.key("finalUrl"), w.string_value(page.final_url);
  w.end_object();
  return out;
}

std::string item_title(std::string_view text) {
  return std::string(first_scalars(text.empty() ? kUntitledItem : text,
                                   stored_limits::fetched::item_title_characters));
}

// An absent text gets the default in both fields, but a present empty string stays empty in both.
void set_item_text(FeedItem& item, std::optional<std::string> chosen) {
  if (!chosen) {
    item.content = std::string(kNoTeaser);
    item.excerpt = item.content;
    return;
  }
  // Only the length of the prefix is taken, so the text is cut in place and then moved instead of
  // copied.
  const std::size_t kept =
      first_scalars(*chosen, stored_limits::fetched::item_content_characters).size();
  chosen->resize(kept);
  item.content = std::move(*chosen);
  if (first_scalars(item.content, 281).size() == item.content.size()) {  // at most 280
    item.excerpt = item.content;
  } else {
    // Trimming after the cut keeps a blank from standing before the ellipsis, so this form has at
    // most 278 characters.
    item.excerpt = std::string(trim_white_space(first_scalars(item.content, 277))) + "\u2026";
  }
}

// Blankness is judged on the trimmed text, but an identifier that passes is kept with its spaces.
// Otherwise title "News", link "/a" and index 3 give "News:/a:3", where the index separates
// entries that share title and link.
std::string item_identifier(std::string_view own, std::string_view title_before_cut,
                            std::string_view link, std::size_t index) {
  std::string id;
  if (!trim_white_space(own).empty()) {
    id = std::string(own);
  } else {
    id = std::string(title_before_cut) + ":" + std::string(link) + ":" + std::to_string(index);
  }
  return std::string(first_scalars(id, stored_limits::fetched::item_id_characters));
}

namespace {

bool fits_address(const std::string& address) {
  return address.size() <= stored_limits::web_address;
}

// Clears the whole value instead of cutting it, since a shortened address or validator would be a
// different one.
void drop_oversized(std::string& text, std::size_t limit) {
  if (text.size() > limit) text.clear();
}

}  // namespace

// The order matters: the feed address is checked before anything changes, so a failure leaves the
// result untouched, and the site address is settled before the items that fall back on it.
Status fit_stored_limits(FeedFetchResult& result) {
  if (!fits_address(result.feed_url)) return make_error("Адрес источника слишком длинный.");
  result.title =
      std::string(first_scalars(result.title, stored_limits::fetched::feed_title_characters));
  if (!fits_address(result.site_url)) {
    auto feed = url::Url::parse(result.feed_url);
    // Only the origin of the feed address is kept, as it is usually far shorter; if the feed
    // address does not parse, the site address ends up empty.
    result.site_url = feed ? origin_url(*feed).href() : std::string();
    if (!fits_address(result.site_url)) result.site_url.clear();
  }
  drop_oversized(result.favicon_url, stored_limits::web_address);
  // An empty validator leaves the one the feed has; it was within the limit when it was stored.
  drop_oversized(result.etag, stored_limits::feed::etag);
  drop_oversized(result.last_modified, stored_limits::feed::last_modified);
  for (FeedItem& item : result.items) {
    // Both fallbacks have already passed the length check, so the replacement fits too.
    if (!fits_address(item.url))
      item.url = result.site_url.empty() ? result.feed_url : result.site_url;
    drop_oversized(item.image_url, stored_limits::web_address);
  }
  return {};
}

// Failure to parse and refusal by the policy give the same empty answer; on success the caller
// gets the parser's serialised form, not the text as written.
std::optional<std::string> resolve_public_url(const url::Url* base, std::string_view text,
                                              const url::AddressPolicy& policy) {
  auto parsed = url::Url::parse(text, base);
  if (!parsed || !url::check_fetch_url(*parsed, policy)) return std::nullopt;
  return parsed->href();
}

std::string resolve_link_or_base(const url::Url& base, std::string_view text,
                                 const url::AddressPolicy& policy) {
  auto resolved = resolve_public_url(&base, text, policy);
  return resolved ? std::move(*resolved) : base.href();
}

Result<url::Url> parse_site_address(std::string_view text, const url::AddressPolicy& policy) {
  const std::string_view trimmed = trim_white_space(text);
  std::string address(trimmed);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) {
    address = "https://" + address;
  }
  auto parsed = url::Url::parse(address);
  if (!parsed) return make_error("Адрес выглядит некорректно.");
  KAVRI_TRY(url::check_fetch_url(*parsed, policy));
  return std::move(parsed).value();
}

url::Url origin_url(const url::Url& address) {
  std::string origin = std::string(address.scheme()) + "://" + std::string(address.hostname());
  if (address.port_number()) origin += ":" + std::to_string(*address.port_number());
  auto parsed = url::Url::parse(origin);
  return parsed ? std::move(parsed).value() : address;
}

// The leading slash resolves from the root of the host, whatever path the base has. Nothing is
// requested here, so the icon may not exist.
std::string site_icon_fallback(const url::Url& base, const url::AddressPolicy& policy) {
  auto icon = resolve_public_url(&base, "/favicon.ico", policy);
  return icon ? std::move(*icon) : std::string();
}

// The line feed keeps the two parts apart: link "ab" with title "c" and link "a" with title "bc"
// hash differently. The first 16 digest bytes are written as hex; changing the order, separator or
// length would give known entries new identifiers.
std::string generated_entry_id(std::string_view link, std::string_view title) {
  std::string input(link);
  input.push_back('\n');
  input.append(title);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < 16 && i < length; ++i) append_hex_byte(out, digest[i]);
  return out;
}

}  // namespace kavri::rss
