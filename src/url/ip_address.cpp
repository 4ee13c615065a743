/*
 * Converts IP addresses between text, raw bytes and socket structures. The parsers and writers in
 * detail work on plain integers: one 32-bit number for IPv4, eight 16-bit groups for IPv6.
 * IpAddress keeps either family as bytes in network order in one array, beside a family tag that
 * says how to read them. parse_literal goes from text through a detail parser to those bytes, and
 * append_to goes back through the matching writer. SocketAddress adds a port and copies the
 * address bytes to and from the system's structures without swapping them.
 */
#include "url/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "base/ascii.h"
#include "base/hex.h"
#include "url/ip_text.h"

namespace kavri::url {
namespace detail {

// Fills address from the left: piece is the next group to write, and compress is the group at
// which the zeros of "::" are to be put in. Brackets and zone suffixes are refused.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = text.size();
  // Past the end this gives NUL, which matches none of the characters tested, so looking ahead
  // needs no bounds check.
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    ++piece;
    compress = piece;
  }
  while (p < n) {
    if (piece == 8) return std::nullopt;
    if (text[p] == ':') {
      // A group consumes the colon that follows it, so a colon met here is the second of "::". Two
      // such gaps would leave their lengths ambiguous.
      if (compress) return std::nullopt;
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    while (length < 4 && p < n && hex_digit_value(text[p]) >= 0) {
      value = value * 16 + static_cast<std::uint32_t>(hex_digit_value(text[p]));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal number, so step back and read
      // them again. The four numbers fill two groups, hence at most six before them.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (text[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p))) return std::nullopt;
        while (p < n && is_ascii_digit(text[p])) {
          int number = text[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A number that starts with 0 may have no further digit, so "01" is refused.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is refused; the last colon of "1::" is taken by the branch above
      // instead.
      if (p >= n) return std::nullopt;
    } else if (p < n) {
      return std::nullopt;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // The groups after the gap were stored right behind it and now move to the end. For "::1"
    // compress is 1 and piece is 2, so one swap exchanges address[1] with address[7], whose zero
    // fills the gap.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::optional<std::uint32_t> parse_strict_ipv4(std::string_view text) {
  std::uint32_t result = 0;
  std::size_t p = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p >= text.size() || text[p] != '.') return std::nullopt;
      ++p;
    }
    std::size_t start = p;
    std::uint32_t value = 0;
    while (p < text.size() && is_ascii_digit(text[p]) && p - start < 3) {
      value = value * 10 + static_cast<std::uint32_t>(text[p] - '0');
      ++p;
    }
    std::size_t length = p - start;
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return std::nullopt;
    result = (result << 8) | value;
  }
  if (p != text.size()) return std::nullopt;
  return result;
}

void append_ipv4(std::string& out, std::uint32_t address) {
  char buffer[16];
  char* end = buffer;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned octet = (address >> shift) & 0xFF;
    if (octet >= 100) *end++ = static_cast<char>('0' + octet / 100);
    if (octet >= 10) *end++ = static_cast<char>('0' + octet / 10 % 10);
    *end++ = static_cast<char>('0' + octet % 10);
    if (shift > 0) *end++ = '.';
  }
  out.append(buffer, end);
}

void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& groups) {
  // The first longest run of two or more zero groups is compressed.
  int best_start = -1;
  // Starting at 1 leaves a single zero group uncompressed, and the strict comparison below keeps
  // the first of two equal runs.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && groups[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // A group before the run has already written its own colon, so one more makes "::".
      out.append(i == 0 ? "::" : ":");
      ignore0 = true;
      continue;
    }
    std::uint16_t g = groups[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int digit = (g >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kLowerHexDigits[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

}  // namespace detail

IpAddress IpAddress::v4(const std::array<std::uint8_t, 4>& octets) {
  IpAddress a;
  a.family_ = Family::v4;
  std::memcpy(a.bytes_.data(), octets.data(), 4);
  return a;
}

IpAddress IpAddress::v4(std::uint32_t host_order) {
  return v4({static_cast<std::uint8_t>(host_order >> 24),
             static_cast<std::uint8_t>(host_order >> 16),
             static_cast<std::uint8_t>(host_order >> 8), static_cast<std::uint8_t>(host_order)});
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& octets) {
  IpAddress a;
  a.family_ = Family::v6;
  a.bytes_ = octets;
  return a;
}

IpAddress IpAddress::v6(const std::array<std::uint16_t, 8>& groups) {
  std::array<std::uint8_t, 16> octets{};
  for (int i = 0; i < 8; ++i) {
    // High byte first: 0x2001 is stored as 0x20, 0x01.
    octets[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    octets[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
  }
  return v6(octets);
}

std::optional<IpAddress> IpAddress::parse_literal(std::string_view text) {
  if (auto v4_value = detail::parse_strict_ipv4(text)) return v4(*v4_value);
  if (text.find(':') == std::string_view::npos) return std::nullopt;
  if (auto groups = detail::parse_ipv6(text)) return v6(*groups);
  return std::nullopt;
}

std::array<std::uint8_t, 4> IpAddress::v4_octets() const {
  return {bytes_[0], bytes_[1], bytes_[2], bytes_[3]};
}

std::array<std::uint8_t, 16> IpAddress::v6_octets() const { return bytes_; }

std::array<std::uint16_t, 8> IpAddress::v6_groups() const {
  std::array<std::uint16_t, 8> groups{};
  for (int i = 0; i < 8; ++i) {
    groups[i] = static_cast<std::uint16_t>((bytes_[2 * i] << 8) | bytes_[2 * i + 1]);
  }
  return groups;
}

void IpAddress::append_to(std::string& out) const {
  if (is_v4()) {
    detail::append_ipv4(out, (std::uint32_t{bytes_[0]} << 24) | (std::uint32_t{bytes_[1]} << 16) |
                                 (std::uint32_t{bytes_[2]} << 8) | bytes_[3]);
  } else {
    detail::append_ipv6(out, v6_groups());
  }
}

std::string IpAddress::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

std::strong_ordering operator<=>(const IpAddress& a, const IpAddress& b) {
  if (a.family_ != b.family_) return a.family_ <=> b.family_;
  // The families are equal here, so both addresses have the same length, and bytes in network
  // order compare as the numbers do.
  int c = std::memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes().size());
  return c <=> 0;
}

std::string SocketAddress::to_string() const {
  std::string out;
  // Brackets keep the colons of the address apart from the one before the port, as in "[::1]:443".
  if (address.is_v6()) out.push_back('[');
  address.append_to(out);
  if (address.is_v6()) out.push_back(']');
  out.push_back(':');
  out.append(std::to_string(port));
  return out;
}

socklen_t SocketAddress::to_sockaddr(sockaddr_storage& storage) const {
  // Leaves the fields not set below, such as the IPv6 flow information and scope, at zero.
  std::memset(&storage, 0, sizeof storage);
  if (address.is_v4()) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    std::memcpy(&in->sin_addr, address.bytes().data(), 4);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  std::memcpy(&in6->sin6_addr, address.bytes().data(), 16);
  return sizeof(sockaddr_in6);
}

std::optional<SocketAddress> SocketAddress::from_sockaddr(const sockaddr* address,
                                                          socklen_t length) {
  if (address == nullptr) return std::nullopt;
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    sockaddr_in in;
    // Copied out because the caller's pointer may not be aligned for the larger structure.
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 4> octets;
    std::memcpy(octets.data(), &in.sin_addr, 4);
    return SocketAddress{IpAddress::v4(octets), ntohs(in.sin_port)};
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    std::array<std::uint8_t, 16> octets;
    std::memcpy(octets.data(), &in6.sin6_addr, 16);
    return SocketAddress{IpAddress::v6(octets), ntohs(in6.sin6_port)};
  }
  return std::nullopt;
}

}  // namespace kavri::url
