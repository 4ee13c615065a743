// Finding feeds and the site's icon on a page (HTML5 document parsing by gumbo). Nothing here
// touches the network: the addresses are checked before anything is fetched from them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "url/public_address.h"
#include "url/url.h"

namespace kavri::rss {

inline constexpr std::size_t kMaxCandidates = 12;

// Alternate links, then feed-looking anchors, then the guessed paths; at most 12, no repeats,
// never the page itself.
std::vector<url::Url> discover_feed_links(std::string_view page_html, const url::Url& page_url);

// The first icon link whose address passes check_fetch_url under POLICY.
std::optional<url::Url> discover_site_icon(
    std::string_view page_html, const url::Url& page_url,
    const url::AddressPolicy& policy = url::public_address_policy());

}  // namespace kavri::rss
