// The messages the article browser's context-menu script posts, and what the host makes of them:
// a web search for the selected text, or a zoom step. Anything else, anything too long, and
// anything signed with another token is dropped without a word. The payload of the external-link
// event is written here too, as every sender shares it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::content_blocker {

inline constexpr std::size_t kMaxPageMessageBytes = 4096;
inline constexpr std::size_t kMaxSearchQueryScalars = 700;
// The results page a search opens, the query appended as "q".
inline constexpr std::string_view kWebSearchAddress = "https://www.google.com/search";

struct PageMessageAction {
  enum class Kind { kSearch, kZoom };
  Kind kind = Kind::kSearch;
  std::string value;  // the search address, or "in", "out", "reset"
};

std::optional<PageMessageAction> read_article_page_message(std::string_view text,
                                                           std::string_view token);

// QUERY with every run of Unicode white space made one space, trimmed, cut to 700 scalars.
std::string clean_search_query(std::string_view query);
std::string web_search_address(std::string_view query);

// {"url":..,"sameSite":..,"kind":..} in that order.
std::string article_external_url_json(std::string_view url, bool same_site, std::string_view kind);

}  // namespace kavri::content_blocker
