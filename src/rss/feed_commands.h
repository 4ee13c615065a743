// The feed engine's commands: fetch_feed (a feed or a site's page, with discovery) and
// fetch_full_article (an article's page for the reader view). Each is a plain function of its
// decoded arguments and the network access it may use; it blocks on its task thread and answers
// its result or the one user text of its error.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "rss/checked_request.h"
#include "rss/feed_document.h"

namespace kavri::rss {

inline constexpr std::uint64_t kFeedSizeLimit = 10'000'000;
inline constexpr std::uint64_t kArticleSizeLimit = 6'000'000;

// The time each hop of a request may take, from connecting until its body has been read (the
// name lookup is not counted): the first address, and every discovery candidate. Only tests
// pass other values.
struct FetchTimeouts {
  std::chrono::milliseconds feed{10'000};
  std::chrono::milliseconds candidate{3'000};
  std::chrono::milliseconds article{15'000};
};

struct NotModified {
  std::string etag, last_modified;
};

// A 2xx document, decoded; a 304 as NotModified; or the error text.
Result<std::variant<FeedDocument, NotModified>> fetch_feed_body(
    const url::Url& address, std::string_view etag, std::string_view last_modified,
    std::chrono::milliseconds timeout, bool force, const NetworkAccess& network);

Result<FeedFetchResult> fetch_feed(std::string_view url, std::string_view etag,
                                   std::string_view last_modified, bool force,
                                   const NetworkAccess& network, Clock::time_point now,
                                   const FetchTimeouts& timeouts = {});
Result<FullArticlePage> fetch_full_article(std::string_view url, const NetworkAccess& network,
                                           const FetchTimeouts& timeouts = {});

}  // namespace kavri::rss
