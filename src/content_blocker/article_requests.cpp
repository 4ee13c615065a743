/*
 * Decides whether a request of an article page proceeds, is refused, is dropped or leaves the
 * site. For subresources, request_destination names the kind of load, and decide_article_request
 * applies the target rule before the filter engine. The page's own document goes through
 * navigation_verdict instead, which compares its host with the article's. Both paths share the
 * address policy held in the rules, which AdmittedAddressPolicy can loosen for listed addresses.
 */
#include "content_blocker/article_requests.h"

#include <string>
#include <utility>

#include "base/ascii.h"

namespace kavri::content_blocker {
namespace {

struct DestinationType {
  std::string_view destination;
  RequestType type;
};

// Fetch and XMLHttpRequest share the destination "empty"; the lists name the pair xhr.
constexpr DestinationType kDestinations[] = {
    {"document", RequestType::kDocument},
    {"iframe", RequestType::kSubdocument},
    {"frame", RequestType::kSubdocument},
    {"style", RequestType::kStylesheet},
    {"image", RequestType::kImage},
    {"audio", RequestType::kMedia},
    {"video", RequestType::kMedia},
    {"track", RequestType::kOther},
    {"font", RequestType::kFont},
    {"script", RequestType::kScript},
    {"worker", RequestType::kScript},
    {"sharedworker", RequestType::kScript},
    {"serviceworker", RequestType::kScript},
    {"empty", RequestType::kXhr},
    {"websocket", RequestType::kWebsocket},
    {"object", RequestType::kObject},
    {"embed", RequestType::kObject},
};

// ws and wss are decided as http and https.
std::optional<url::Url> as_http(const url::Url& target) {
  std::string_view scheme = target.scheme();
  if (scheme != "ws" && scheme != "wss") return target;
  std::string text = scheme == "ws" ? "http" : "https";
  text.append(std::string_view(target.href()).substr(scheme.size()));
  auto reparsed = url::Url::parse(text);
  if (!reparsed.ok()) return std::nullopt;
  return std::move(reparsed).value();
}

}  // namespace

RequestType request_type_for_destination(std::string_view destination) {
  for (const DestinationType& entry : kDestinations) {
    if (entry.destination == destination) return entry.type;
  }
  return RequestType::kOther;
}

std::string request_destination(std::optional<std::string_view> sec_fetch_dest,
                                std::string_view accept, std::string_view address, bool top_level) {
  if (top_level) return "document";
  // A header saying "document" on a request that is not top-level is passed over, so the Accept
  // header can still make it an "iframe"; the engine would otherwise take a frame for the page
  // itself.
  if (sec_fetch_dest && *sec_fetch_dest != "document") return std::string(*sec_fetch_dest);
  if (accept.starts_with("text/css")) return "style";
  if (accept.starts_with("image/")) return "image";
  if (accept.starts_with("text/html")) return "iframe";
  // The query and fragment are cut off so that "/app.js?v=2" still ends in ".js". With neither
  // present, find_first_of gives npos and the whole address is kept. The extension match is
  // case-sensitive.
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  for (auto [extension, destination] :
       {std::pair<std::string_view, std::string_view>{".js", "script"},
        {".mjs", "script"},
        {".css", "style"},
        {".woff2", "font"},
        {".woff", "font"},
        {".ttf", "font"},
        {".otf", "font"},
        {".mp4", "video"},
        {".webm", "video"},
        {".mp3", "audio"}}) {
    if (path.ends_with(extension)) return std::string(destination);
  }
  // An empty destination is not in the table, so request_type_for_destination turns it into
  // kOther.
  return "";
}

bool is_refused_request_target(const url::Url& target, const url::AddressPolicy& policy) {
  std::string_view scheme = target.scheme();
  if (scheme == "file" || scheme == "ftp") return true;
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss") return false;
  std::optional<url::Url> web = as_http(target);
  // A socket address that no longer parses after the scheme swap counts as refused.
  return !web || !url::check_fetch_url(*web, policy).ok();
}

bool hosts_match(const url::Url& a, const url::Url& b) {
  if (!a.has_host() || !b.has_host()) return false;
  std::string_view left = a.hostname();
  std::string_view right = b.hostname();
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (to_ascii_lower(left[i]) != to_ascii_lower(right[i])) return false;
  }
  return true;
}

RequestDecision navigation_verdict(std::string_view address, const ArticleRequestRules& rules) {
  auto target = url::Url::parse(address);
  // The page itself is going somewhere: the reader leaves the article's site only by choice.
  if (!target.ok() || !url::check_fetch_url(*target, *rules.policy).ok()) {
    return {RequestVerdict::kDropNavigation, {}};
  }
  // Before an article is configured, a valid address counts as leaving the site. The address check
  // above comes first, so a refused address is never handed on as an external link.
  if (!rules.article || !hosts_match(*rules.article, *target)) {
    return {RequestVerdict::kLeaveSite, target->href()};
  }
  return {};
}

RequestDecision decide_article_request(std::string_view address, std::string_view page_address,
                                       std::string_view destination,
                                       const ArticleRequestRules& rules) {
  auto target = url::Url::parse(address);
  if (target.ok() && is_refused_request_target(*target, *rules.policy)) {
    return {RequestVerdict::kRefuse, {}};
  }
  // The engine is given the target's own serialisation, with ws and wss unchanged, since the http
  // form serves the target rule alone.
  if (rules.engine != nullptr && target.ok() &&
      rules.engine->should_block(target->href(), page_address,
                                 request_type_for_destination(destination))) {
    return {RequestVerdict::kRefuse, {}};
  }
  return {};
}

AdmittedAddressPolicy::AdmittedAddressPolicy(const std::vector<std::string>& admitted) {
  for (const std::string& text : admitted) {
    // Text that is not an address literal is skipped and admits nothing.
    if (auto address = url::IpAddress::parse_literal(text)) admitted_.push_back(*address);
  }
}

bool AdmittedAddressPolicy::is_blocked(const url::IpAddress& address) const {
  for (const url::IpAddress& admitted : admitted_) {
    if (admitted == address) return false;
  }
  // The qualifier selects the free function with the public rules; a plain is_blocked would call
  // this method again without end.
  return url::is_blocked(address);
}

}  // namespace kavri::content_blocker
