// Feed documents: detection (JSON Feed, RSS/Atom/RDF, or neither) and the normalisation of
// their entries into a FeedFetchResult of at most 40 items. Pure functions of the document; the
// clock is passed in (items without a usable date take the current time).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"
#include "rss/feed_result.h"
#include "rss/json_feed.h"
#include "url/url.h"

namespace kavri::rss {

struct FeedDocument {
  explicit FeedDocument(url::Url final) : final_url(std::move(final)) {}

  std::string body;          // decoded text
  std::string content_type;  // lower case, empty when absent
  url::Url final_url;
  std::string etag, last_modified;
  // The address rules it was fetched under; the addresses it names are checked by them.
  const url::AddressPolicy* policy = &url::public_address_policy();
};

using Clock = std::chrono::system_clock;

Result<FeedFetchResult> parse_feed_document(const FeedDocument& document,
                                            const std::optional<url::Url>& page_icon,
                                            Clock::time_point now);

FeedItem normalize_feed_entry(const JsonFeedItem& item, std::size_t index, const url::Url& site_url,
                              Clock::time_point now,
                              const url::AddressPolicy& policy = url::public_address_policy());

// RSS 0.9x/1.0/2.0 and Atom on libxml2 (never loading a DTD or an external entity).
Result<FeedFetchResult> parse_xml_feed(const FeedDocument& document,
                                       const std::optional<url::Url>& page_icon,
                                       Clock::time_point now);

}  // namespace kavri::rss
