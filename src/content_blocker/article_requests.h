// What the article browser lets through: every request of its pages is decided here, in its web
// process, before it leaves that process. The rules need no name lookup: the relay checks the
// addresses a name resolves to.
//
// - The target rule: file and ftp addresses are refused, and so is an http or https address that
//   fails check_fetch_url (credentials, no host, local and service names, single labels, local
//   address literals); ws and wss are read as http and https; every other scheme passes.
// - With ad blocking on, what the filter engine blocks is refused too.
// - A top-level document (a navigation of the page itself, its redirects included) stays on the
//   configured article's host: another host is handed to the reader as an external link, an
//   address that fails the target rule is dropped without a word. Frames are subresources. The
//   view decides this (navigation_verdict), as only it tells the page's own document apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_blocker/filter_engine.h"
#include "content_blocker/request_type.h"
#include "url/public_address.h"
#include "url/url.h"

namespace kavri::content_blocker {

// The request type of the engine for a request's fetch destination ("document" only for the
// page's own top-level document).
RequestType request_type_for_destination(std::string_view destination);

// The fetch destination of a request as the web process sees it. WebKit sends Sec-Fetch-Dest only
// to trustworthy origins (https, loopback), so without it the destination is read from the
// request itself: TOP_LEVEL (the page's own document, a redirect of it included) is "document",
// else the Accept header and the address's file extension tell the kind.
std::string request_destination(std::optional<std::string_view> sec_fetch_dest,
                                std::string_view accept, std::string_view address, bool top_level);

bool is_refused_request_target(const url::Url& target, const url::AddressPolicy& policy);

// Both have a host and the serialised hosts (without port) are equal, ASCII case ignored.
bool hosts_match(const url::Url& a, const url::Url& b);

struct ArticleRequestRules {
  // Null: the target rule alone decides (ad blocking off).
  const FilterEngine* engine = nullptr;
  // The configured article; none before configuration, when no page may be left for another.
  std::optional<url::Url> article;
  const url::AddressPolicy* policy = &url::public_address_policy();
};

enum class RequestVerdict {
  kProceed,
  kRefuse,          // answered in the web process; counted
  kDropNavigation,  // a top-level document that may not load; not counted, nothing told
  kLeaveSite,       // a top-level document on another host: told as an external link
};

struct RequestDecision {
  RequestVerdict verdict = RequestVerdict::kProceed;
  std::string external_url;  // kLeaveSite: the target's serialisation
};

// The request rules: the target rule, then the engine.
RequestDecision decide_article_request(std::string_view address, std::string_view page_address,
                                       std::string_view destination,
                                       const ArticleRequestRules& rules);

// The stay-on-site rule for the page's own document at ADDRESS.
RequestDecision navigation_verdict(std::string_view address, const ArticleRequestRules& rules);

}  // namespace kavri::content_blocker

namespace kavri::content_blocker {

// The public rules, except for the few address literals a test build hands the article browser
// so that a loopback fixture server stands in for a site. Empty: exactly the public rules.
class AdmittedAddressPolicy final : public url::AddressPolicy {
 public:
  explicit AdmittedAddressPolicy(const std::vector<std::string>& admitted);
  bool is_blocked(const url::IpAddress& address) const override;

 private:
  std::vector<url::IpAddress> admitted_;
};

}  // namespace kavri::content_blocker
