// Which addresses the relay may connect to for one request: the host checked by the public-address
// rules, then either its one literal address or the resolver's answer, sorted, without repeats,
// and refused as a whole when any address is local.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/ip_address.h"
#include "url/public_address.h"

namespace kavri::site_proxy {

// The host normalised by check_public_host, or nothing when the rules refuse it by name.
std::optional<std::string> checked_host(std::string_view host, const url::AddressPolicy& policy);

// The one candidate of a host that is an address literal (already checked); nothing for a name.
std::optional<url::SocketAddress> literal_candidate(std::string_view normalised_host,
                                                    std::uint16_t port);

// The answer of a lookup as candidates: every IPv4 address before every IPv6 address, each family
// in numeric order, repeats dropped. Nothing when no address is left or when even one of them is
// refused, so that no connection is tried for such a name.
std::optional<std::vector<url::SocketAddress>> checked_candidates(
    const std::vector<url::IpAddress>& answer, std::uint16_t port,
    const url::AddressPolicy& policy);

}  // namespace kavri::site_proxy
