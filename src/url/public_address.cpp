/*
 * Addresses are judged by numeric range and hosts by their normalized text, without any lookup. A
 * URL passes its scheme, credential and host checks first; its hostname is then cleaned, compared
 * with the local names and, if it is an address literal, handed to the policy. A name that passes
 * is not yet known to lead to a public address, since that takes its resolved addresses.
 */
#include "url/public_address.h"

#include "base/unicode_text.h"
#include "base/utf8.h"

namespace kavri::url {
namespace {

class PublicAddressPolicy final : public AddressPolicy {
 public:
  // The url:: prefix is needed: inside the class the plain name finds this method and not the free
  // function.
  bool is_blocked(const IpAddress& address) const override { return url::is_blocked(address); }
};

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Error error_of(std::string_view message) { return make_error(std::string(message)); }

}  // namespace

bool is_blocked_ipv4(const std::array<std::uint8_t, 4>& address) {
  const unsigned a = address[0];
  const unsigned b = address[1];
  return a == 0 || a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 ||
         (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 0) ||
         (a == 192 && b == 168) || (a == 198 && (b == 18 || b == 19)) || a >= 224;
}

// Works on the eight 16-bit groups in network order, so that a prefix test is a mask on the first
// group.
bool is_blocked_ipv6(const std::array<std::uint8_t, 16>& address) {
  auto group = [&](int i) {
    return static_cast<unsigned>((address[2 * i] << 8) | address[2 * i + 1]);
  };
  bool first_seven_zero = true;
  for (int i = 0; i < 7; ++i) first_seven_zero = first_seven_zero && group(i) == 0;
  if (first_seven_zero && (group(7) == 0 || group(7) == 1)) return true;
  const unsigned g0 = group(0);
  if (g0 >= 0xFF00) return true;
  // The mask drops the lowest bit of the first byte, so fc00 and fd00 both match: 0xFD12 & 0xFE00
  // is 0xFC00.
  if ((g0 & 0xFE00) == 0xFC00) return true;
  // A ten-bit prefix covers fe80 to febf: 0xFEBF & 0xFFC0 is 0xFE80, while 0xFEC0 stays 0xFEC0 and
  // passes.
  if ((g0 & 0xFFC0) == 0xFE80) return true;
  bool mapped = group(5) == 0xFFFF;
  for (int i = 0; i < 5; ++i) mapped = mapped && group(i) == 0;
  if (mapped) return is_blocked_ipv4({address[12], address[13], address[14], address[15]});
  return false;
}

bool is_blocked(const IpAddress& address) {
  return address.is_v4() ? is_blocked_ipv4(address.v4_octets())
                         : is_blocked_ipv6(address.v6_octets());
}

const AddressPolicy& public_address_policy() {
  // Built on first use, with initialization that is thread-safe in C++, and kept until the program
  // ends, so callers may hold the reference.
  static const PublicAddressPolicy policy;
  return policy;
}

Result<std::string> check_public_host(std::string_view host, const AddressPolicy& policy) {
  // Ill-formed bytes (a name handed over by a SOCKS client, say) read as U+FFFD: such a name
  // can only fail its lookup.
  std::string repaired;
  // The view is pointed at the repaired copy, which therefore has to live as long as the function
  // uses host and text.
  if (!is_valid_utf8(host)) {
    repaired = repair_utf8(host);
    host = repaired;
  }
  std::string_view text = trim_unicode_white_space(host);
  while (!text.empty() && (text.front() == '[' || text.front() == ']')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '[' || text.back() == ']')) text.remove_suffix(1);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  std::string normalized = to_lower_full(text);
  if (normalized.empty()) return error_of(kNoHostMessage);
  // The suffixes include their dot, so only whole labels match: "a.local" is refused, "a.notlocal"
  // is not.
  if (normalized == "localhost" || ends_with(normalized, ".localhost") ||
      ends_with(normalized, ".local") || ends_with(normalized, ".internal")) {
    return error_of(kLocalAddressMessage);
  }
  // Literals come before the test for a dot, because an IPv6 address such as "2001:db8::1" has
  // none and would be refused as a single label.
  if (auto literal = IpAddress::parse_literal(normalized)) {
    if (policy.is_blocked(*literal)) return error_of(kLocalAddressMessage);
    return normalized;
  }
  if (normalized.find('.') == std::string::npos) return error_of(kLocalAddressMessage);
  return normalized;
}

// The first failed check chooses the message, so an ftp URL with a password is reported for its
// scheme.
Status check_fetch_url(const Url& url, const AddressPolicy& policy) {
  if (url.scheme() != "http" && url.scheme() != "https") return error_of(kOnlyHttpMessage);
  if (url.has_credentials()) return error_of(kCredentialsMessage);
  if (!url.has_host()) return error_of(kNoHostMessage);
  auto host = check_public_host(url.hostname(), policy);
  if (!host) return std::move(host).error();
  return {};
}

}  // namespace kavri::url
