// The text forms of IP addresses shared by the URL host parser and IpAddress.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::url::detail {

// The IPv6 parser of the URL Standard (no brackets): "::" compression and an embedded dotted
// quad whose parts are decimal without leading zeros.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text);

// Four decimal parts 0..255, each "0" or without a leading zero.
std::optional<std::uint32_t> parse_strict_ipv4(std::string_view text);

void append_ipv4(std::string& out, std::uint32_t address);
void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& groups);

}  // namespace kavri::url::detail
