// The host parser of the URL Standard: IPv6 in brackets, opaque hosts of non-special schemes, and
// for special schemes percent-decoding, domain to ASCII (ICU UTS 46) and IPv4 in every form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "url/url.h"

namespace kavri::url::detail {

// Appends the serialized host of INPUT to OUT (nothing on failure is guaranteed only up to the
// length OUT had, which the caller discards). INPUT is never empty for a special scheme.
Result<HostKind> append_host(std::string& out, std::string_view input, bool special);

// The domain to ASCII step (beStrict false), without the checks that follow it in the host parser.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// The URL Standard's IPv4 parser over a whole host text ("127.1", "0x7f.1", "2130706433").
enum class Ipv4Parse : std::uint8_t { ok, not_a_number, failure };
Ipv4Parse parse_ipv4_host(std::string_view text, std::uint32_t& address);

}  // namespace kavri::url::detail
