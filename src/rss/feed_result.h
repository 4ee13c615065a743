// The answers of the feed commands (FeedFetchResult, FeedItem, FullArticlePage), their compact
// JSON writers, and the item field rules both feed parsers share: limits, default texts, the
// excerpt, the fallback identifier, and the checked addresses items carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "url/public_address.h"
#include "url/url.h"

namespace kavri::rss {

struct FeedItem {
  std::string id, title, url, published_at, excerpt, content, image_url;
};

struct FeedFetchResult {
  std::string title, feed_url, site_url, favicon_url;
  bool not_modified = false;
  std::string etag, last_modified;
  std::vector<FeedItem> items;
  // The number under which the host keeps the items' texts for the change sets that store them;
  // 0 (and no "keptTexts" in the answer) when they are not kept.
  std::uint64_t kept_texts = 0;
  // The items' bodies are kept on the host and left out of the answer (no "content" key).
  bool bodies_left_out = false;
};

struct FullArticlePage {
  std::string html, final_url;
};

std::string feed_fetch_result_to_json(const FeedFetchResult& result);
std::string full_article_page_to_json(const FullArticlePage& page);

inline constexpr std::size_t kMaxItems = 40;
inline constexpr std::string_view kUntitledItem = "Публикация без заголовка";
inline constexpr std::string_view kNoTeaser = "У этой публикации нет текстового анонса.";

// The title rule: the default when empty, then the first 500 characters.
std::string item_title(std::string_view text);
// Content (first 200,000 characters, or the default) and excerpt (280, else 277 trimmed + "…").
void set_item_text(FeedItem& item, std::optional<std::string> chosen);
// The entry's own identifier when not blank, else title:link:index; the first 600 characters.
std::string item_identifier(std::string_view own, std::string_view title_before_cut,
                            std::string_view link, std::size_t index);

// Bounds what the page will store from RESULT to the stored-field limits it restores backups
// against: the feed title is cut, an address or validator over its limit is dropped (an item's
// link becomes the site's address, as for a link that is not public). A feed address over the
// limit cannot be stored at all and fails.
Status fit_stored_limits(FeedFetchResult& result);

// Resolves TEXT (against BASE when given) and answers it when it passes check_fetch_url under
// POLICY (the rules the document was fetched under).
std::optional<std::string> resolve_public_url(
    const url::Url* base, std::string_view text,
    const url::AddressPolicy& policy = url::public_address_policy());
std::string resolve_link_or_base(const url::Url& base, std::string_view text,
                                 const url::AddressPolicy& policy = url::public_address_policy());
// The text typed by the user, as a checked https (or http) address.
Result<url::Url> parse_site_address(
    std::string_view text, const url::AddressPolicy& policy = url::public_address_policy());
// scheme://host[:port] of URL, parsed; URL itself should that fail.
url::Url origin_url(const url::Url& address);
// "/favicon.ico" on BASE's site when that passes check_fetch_url, else empty.
std::string site_icon_fallback(const url::Url& base,
                               const url::AddressPolicy& policy = url::public_address_policy());

// A stable identifier for an entry without one: a SHA-256 of its first link and title.
std::string generated_entry_id(std::string_view link, std::string_view title);

}  // namespace kavri::rss
