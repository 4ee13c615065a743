// The public-address rules: what KAVRI may fetch and what the article browser may reach. Only
// plain http and https addresses of public hosts pass: no embedded credentials, no local or
// service names ("localhost", *.localhost, *.local, *.internal, single labels), no address in a
// local, private, shared, benchmarking, multicast or reserved range, and no name that resolves to
// even one such address. Each refusal is one of the user texts below, passed on unchanged.
//
// Every function here is pure and thread-safe; only resolve_public_host (resolver.h) looks names
// up.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/ip_address.h"
#include "url/url.h"

namespace kavri::url {

inline constexpr std::string_view kOnlyHttpMessage = "Поддерживаются только адреса HTTP и HTTPS.";
inline constexpr std::string_view kCredentialsMessage =
    "Адреса со встроенным логином или паролем не поддерживаются.";
inline constexpr std::string_view kNoHostMessage = "В адресе не найдено имя сайта.";
inline constexpr std::string_view kLocalAddressMessage =
    "Локальные и служебные адреса не поддерживаются.";
inline constexpr std::string_view kLookupFailedPrefix = "Не удалось определить адрес сайта: ";
inline constexpr std::string_view kNoAddressMessage =
    "Доменное имя сайта не вернуло ни одного адреса.";
inline constexpr std::string_view kBlockedLookupMessage =
    "Доменное имя ведёт на локальный или служебный адрес и было заблокировано.";
inline constexpr std::string_view kNoPortMessage = "Не удалось определить порт сайта.";

// 0/8, 10/8, 100.64/10, 127/8, 169.254/16, 172.16/12, all of 192.0/16, 192.168/16, 198.18/15
// and everything from 224.0.0.0 up. Documentation ranges pass.
bool is_blocked_ipv4(const std::array<std::uint8_t, 4>& address);
// ::, ::1, ff00::/8, fc00::/7, fe80::/10, and ::ffff:a.b.c.d when a.b.c.d is blocked. IPv4-
// compatible, NAT64, fec0::/10 and documentation addresses pass.
bool is_blocked_ipv6(const std::array<std::uint8_t, 16>& address);
bool is_blocked(const IpAddress& address);

// Which addresses count as local. Production code uses public_address_policy(); test builds pass
// one that lets loopback through so that a local server can stand in for a site. A policy must
// outlive every operation it is given to.
class AddressPolicy {
 public:
  virtual ~AddressPolicy() = default;
  // By address alone, where no port is known yet (a literal host in a URL): true only when no
  // port of ADDRESS could be reached.
  virtual bool is_blocked(const IpAddress& address) const = 0;
  // The decisive check of one endpoint, made before every connection; a policy that decides by
  // address alone keeps this default.
  virtual bool is_blocked_endpoint(const SocketAddress& endpoint) const {
    return is_blocked(endpoint.address);
  }
};
const AddressPolicy& public_address_policy();

// Trims white space, strips "[" and "]" from both ends and "." from the end, lower-cases (full
// Unicode mapping), and checks the result by name; answers it ("Example.COM." gives
// "example.com", "[2001:db8::1]" gives "2001:db8::1"). Address literals are recognised only in
// their plain forms (IpAddress::parse_literal): "127.1" here is a name; the URL parser turns it
// into 127.0.0.1 before a URL's host gets here.
Result<std::string> check_public_host(std::string_view host,
                                      const AddressPolicy& policy = public_address_policy());

// The check of a parsed URL without any lookup: scheme http or https, no user name or password,
// a host, and check_public_host on the hostname (IPv6 in brackets).
Status check_fetch_url(const Url& url, const AddressPolicy& policy = public_address_policy());

}  // namespace kavri::url
