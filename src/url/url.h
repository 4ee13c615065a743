// KAVRI's one URL parser: the basic URL parser of the WHATWG URL Standard with a base, host
// parsing (domains to ASCII through ICU's UTS 46 with the standard's flags, IPv4 in every number
// form, IPv6, opaque hosts), the serializer, the component getters and origins. Every module
// parses, resolves and serializes addresses through it, and the HTTP client is handed `href()`,
// so the host that was checked and the host that is connected are the same text.
//
// Written here rather than taken from a library: no WHATWG parser is packaged for Debian 12, and
// ICU serves only the UTS 46 step. A parsed URL is one serialized string plus component offsets,
// so parsing costs one allocation in the common case and every getter is a view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/ip_address.h"

namespace kavri::url {

enum class HostKind : std::uint8_t {
  none,    // no host (opaque paths, "sc:/path")
  empty,   // an empty host ("file:///path", "sc://")
  domain,  // an ASCII domain of a special scheme, lower case, punycode
  ipv4,
  ipv6,
  opaque,  // the percent-encoded host of a non-special scheme
};

class Url {
 public:
  // Parses INPUT, relative to BASE when given. A failure's message says why, in English; callers
  // replace it with their own user text.
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);
  static Result<Url> parse(std::string_view input, std::string_view base);

  // The serialization.
  const std::string& href() const { return href_; }
  // The serialization without "#" and the fragment.
  std::string_view href_without_fragment() const;

  // Getters as the URL API has them: "https:", "user", "pass", "example.com:8080",
  // "example.com" (IPv6 in brackets), "8080", "/path", "?query" (empty when the query is null
  // or empty), "#fragment" (likewise).
  std::string_view protocol() const { return view(0, scheme_end_ + 1); }
  std::string_view username() const { return view(user_start_, user_end_); }
  std::string_view password() const { return view(pass_start_, pass_end_); }
  std::string_view host() const { return view(host_start_, port_end_); }
  std::string_view hostname() const { return view(host_start_, host_end_); }
  std::string_view port() const;
  std::string_view pathname() const { return view(path_start_, path_end()); }
  std::string_view search() const;
  std::string_view hash() const;

  // The scheme without ":", lower case.
  std::string_view scheme() const { return view(0, scheme_end_); }
  // The query and fragment without their "?" and "#"; nothing when null.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

  bool is_special() const { return scheme_kind_ != SchemeKind::other; }
  bool has_opaque_path() const { return opaque_path_; }
  bool has_host() const { return host_kind_ != HostKind::none; }
  HostKind host_kind() const { return host_kind_; }
  bool has_credentials() const { return user_end_ > user_start_ || pass_end_ > pass_start_; }
  // The address of an IPv4 or IPv6 host.
  std::optional<IpAddress> host_address() const;
  // The explicit port (a scheme's default port is never explicit).
  std::optional<std::uint16_t> port_number() const;
  // The explicit port, else the default port of a special scheme.
  std::optional<std::uint16_t> port_or_default() const;

  // The serialized origin: "https://example.com:8443" for a tuple origin, "null" for an opaque
  // one (file URLs and other non-special schemes; blob URLs take the origin of an http or https
  // URL in their path).
  std::string origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class Parser;
  Url() = default;

  enum class SchemeKind : std::uint8_t { http, https, ws, wss, ftp, file, other };

  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  std::string_view view(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::uint32_t path_end() const;

  std::string href_;
  std::uint32_t scheme_end_ = 0;  // the ":" after the scheme
  std::uint32_t user_start_ = 0;
  std::uint32_t user_end_ = 0;
  std::uint32_t pass_start_ = 0;
  std::uint32_t pass_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;
  std::uint32_t path_start_ = 0;
  std::uint32_t query_start_ = kNone;     // the "?"
  std::uint32_t fragment_start_ = kNone;  // the "#"
  std::int32_t port_ = -1;
  SchemeKind scheme_kind_ = SchemeKind::other;
  HostKind host_kind_ = HostKind::none;
  bool opaque_path_ = false;
};

}  // namespace kavri::url
