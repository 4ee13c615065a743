// IP addresses and socket addresses as plain values: the HTTP client pins its connections to
// checked addresses, the relay checks its destinations, and the URL parser produces IPv4 and IPv6
// hosts with them.
#pragma once

#include <sys/socket.h>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavri::url {

class IpAddress {
 public:
  enum class Family : std::uint8_t { v4, v6 };

  // 0.0.0.0.
  IpAddress() = default;
  static IpAddress v4(const std::array<std::uint8_t, 4>& octets);
  static IpAddress v4(std::uint32_t host_order);
  static IpAddress v6(const std::array<std::uint8_t, 16>& octets);
  static IpAddress v6(const std::array<std::uint16_t, 8>& groups);

  // Only the plain text forms: four decimal parts 0..255 without leading zeros for IPv4, and the
  // RFC 4291 forms (with "::" and an embedded dotted quad) for IPv6, without brackets or zone.
  static std::optional<IpAddress> parse_literal(std::string_view text);

  Family family() const { return family_; }
  bool is_v4() const { return family_ == Family::v4; }
  bool is_v6() const { return family_ == Family::v6; }

  // 4 bytes for IPv4, 16 for IPv6, in network order.
  std::span<const std::uint8_t> bytes() const {
    return {bytes_.data(), is_v4() ? std::size_t{4} : std::size_t{16}};
  }
  std::array<std::uint8_t, 4> v4_octets() const;   // requires is_v4()
  std::array<std::uint8_t, 16> v6_octets() const;  // requires is_v6()
  std::array<std::uint16_t, 8> v6_groups() const;  // requires is_v6()

  // Dotted quad for IPv4; for IPv6 the compressed lower-case form (the longest run of two or more
  // zero groups becomes "::"), without brackets, as the URL serializer writes it.
  std::string to_string() const;
  void append_to(std::string& out) const;

  // Every IPv4 address before every IPv6 address, then by bytes.
  friend std::strong_ordering operator<=>(const IpAddress& a, const IpAddress& b);
  friend bool operator==(const IpAddress& a, const IpAddress& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

 private:
  Family family_ = Family::v4;
  std::array<std::uint8_t, 16> bytes_{};
};

struct SocketAddress {
  IpAddress address;
  std::uint16_t port = 0;

  // "203.0.113.7:8080" or "[2001:db8::1]:443".
  std::string to_string() const;

  // The system's form (IPv6 with flow information and scope 0); returns its length.
  socklen_t to_sockaddr(sockaddr_storage& storage) const;
  // Reads an AF_INET or AF_INET6 address; anything else gives nothing.
  static std::optional<SocketAddress> from_sockaddr(const sockaddr* address, socklen_t length);

  // By address (IPv4 first), then by port.
  friend auto operator<=>(const SocketAddress&, const SocketAddress&) = default;
  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

}  // namespace kavri::url
