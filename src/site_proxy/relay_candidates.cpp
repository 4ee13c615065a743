#include "site_proxy/relay_candidates.h"

#include <algorithm>

namespace kavri::site_proxy {

std::optional<std::string> checked_host(std::string_view host, const url::AddressPolicy& policy) {
  auto checked = url::check_public_host(host, policy);
  if (!checked) return std::nullopt;
  return std::move(checked).value();
}

std::optional<url::SocketAddress> literal_candidate(std::string_view normalised_host,
                                                    std::uint16_t port) {
  auto literal = url::IpAddress::parse_literal(normalised_host);
  if (!literal) return std::nullopt;
  return url::SocketAddress{*literal, port};
}

std::optional<std::vector<url::SocketAddress>> checked_candidates(
    const std::vector<url::IpAddress>& answer, std::uint16_t port,
    const url::AddressPolicy& policy) {
  std::vector<url::SocketAddress> candidates;
  candidates.reserve(answer.size());
  for (const url::IpAddress& address : answer) {
    const url::SocketAddress endpoint{address, port};
    if (policy.is_blocked_endpoint(endpoint)) return std::nullopt;
    candidates.push_back(endpoint);
  }
  if (candidates.empty()) return std::nullopt;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

}  // namespace kavri::site_proxy
