/*
 * Turns the host of a URL into its serialized form and appends it to the caller's string.
 * append_host chooses the path: brackets lead to the IPv6 parser, a non-special scheme to an
 * escaped opaque host, the rest to the domain steps. A domain is first written lower-cased into
 * the output, and is replaced through domain_to_ascii only if it holds escapes or non-ASCII bytes.
 * Forbidden bytes are checked after that, and parse_ipv4_host comes last, since decoding can
 * reveal a number. Non-ASCII conversions go through a small cache in each thread.
 */
#include "url/host_parser.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <functional>

#include "base/ascii.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "url/ip_text.h"
#include "url/percent_encode.h"

namespace kavri::url::detail {
namespace {

constexpr bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// The percent sign belongs here because domains are checked after decoding: one that is still
// there, as from "%25", is refused.
constexpr bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Bits rather than plain values, so that one OR over the bytes of a host tells which kinds occur
// in it. A percent sign sets two: it asks for decoding, and it is refused if it survives that.
constexpr std::uint8_t kForbiddenByte = 1;
constexpr std::uint8_t kPercentByte = 2;
constexpr std::uint8_t kNonAsciiByte = 4;
constexpr std::uint8_t kNeedsDecoding = kPercentByte | kNonAsciiByte;

constexpr std::array<std::uint8_t, 256> make_domain_bytes() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      table[c] = kNonAsciiByte;
    } else if (b == '%') {
      table[c] = kPercentByte | kForbiddenByte;
    } else if (is_forbidden_domain_byte(b)) {
      table[c] = kForbiddenByte;
    }
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kDomainBytes = make_domain_bytes();

// Parses one dot-separated part; false when it is not a number in its radix. Values that do
// not fit 32 bits saturate above 2^32 so that the range checks still refuse them.
bool parse_ipv4_number(std::string_view part, std::uint64_t& value) {
  if (part.empty()) return false;
  int radix = 10;
  // The size check keeps a lone "0" decimal. "0x" has nothing left after its prefix, so the loop
  // below does not run and the part counts as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  value = 0;
  for (char c : part) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return false;
    // Past 32 bits the value stops growing, so a long run of digits cannot wrap round to a small
    // address, while the remaining digits are still checked.
    if (value <= 0xFFFFFFFFull) value = value * static_cast<std::uint64_t>(radix) + digit;
  }
  return true;
}

// Decides by the last part alone, ignoring one trailing dot, whether a host has to be an IPv4
// address. "example.0x1f" counts as a number, so it then fails as an address instead of passing as
// a domain.
bool ends_in_a_number(std::string_view text) {
  if (!text.empty() && text.back() == '.') {
    text.remove_suffix(1);
    if (text.empty()) return false;
  }
  std::size_t dot = text.rfind('.');
  std::string_view last = dot == std::string_view::npos ? text : text.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) {
    if (c < '0' || c > '9') {
      all_digits = false;
      break;
    }
  }
  // Digits alone settle it, even when they are no valid number: "1.09" must be refused as an
  // address, but parse_ipv4_number rejects "09" and would let it pass as a domain.
  if (all_digits) return true;
  std::uint64_t ignored;
  return parse_ipv4_number(last, ignored);
}

// Opened on first use and shared by all threads; the language makes the initialization of a
// function's static thread-safe. A failed opening is kept as null, so uts46_to_ascii fails from
// then on.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// CheckHyphens and VerifyDnsLength are off in the URL Standard; ICU always reports them.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// The IDNA mapping table changed after the Unicode 15.0 data of ICU 72: characters kept
// disallowed for IDNA2003 compatibility now map to their lower case, U+1E9E maps to U+00DF
// rather than "ss", and a few deprecated format characters are ignored. These code points are
// mapped here before ICU sees the domain.
constexpr char32_t kIgnored = 0xFFFFFFFF;
// kIgnored lies above U+10FFFF and so cannot be mistaken for a mapped character. The first range
// moves as a block: U+10A1 becomes U+2D01.
char32_t newer_idna_mapping(char32_t c) {
  if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;
  if (c >= 0x206A && c <= 0x206F) return kIgnored;
  switch (c) {
    case 0x04C0:
      return 0x04CF;
    case 0x180E:
      return kIgnored;
    case 0x1E9E:
      return 0x00DF;
    case 0x2132:
      return 0x214E;
    case 0x2183:
      return 0x2184;
    case 0x2F868:
      return 0x36FC;
    case 0x2F874:
      return 0x5F33;
    case 0x2F91F:
      return 0x243AB;
    case 0x2F95F:
      return 0x7AEE;
    case 0x2F9BF:
      return 0x45D7;
    default:
      return c;
  }
}

std::optional<std::string> uts46_to_ascii(std::string_view domain);

// ICU's conversion costs far more than the rest of a parse, and the links of one feed share
// their host: the last few conversions of each thread are kept.
struct RecentConversion {
  std::string domain;
  std::optional<std::string> ascii;
  bool used = false;
};
constexpr std::size_t kRecentConversions = 32;
constexpr std::size_t kLongestRemembered = 253;

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  const bool ascii = std::all_of(domain.begin(), domain.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    return ascii_lower(domain);
  }
  if (domain.size() > kLongestRemembered) return uts46_to_ascii(domain);
  thread_local std::array<RecentConversion, kRecentConversions> recent;
  // The hash picks a single slot, so a domain that shares it replaces the one before, and the full
  // text is compared before the answer is used. Failed conversions are remembered too, as an empty
  // optional.
  RecentConversion& slot = recent[std::hash<std::string_view>()(domain) % kRecentConversions];
  if (!slot.used || slot.domain != domain) {
    slot.ascii = uts46_to_ascii(domain);
    slot.domain.assign(domain);
    slot.used = true;
  }
  return slot.ascii;
}

namespace {

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  // U+FFFD, which an ill-formed sequence decodes to, is disallowed by UTS 46.
  if (!is_valid_utf8(domain)) return std::nullopt;
  std::string mapped;
  mapped.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    const char32_t mapping = newer_idna_mapping(next_utf8_scalar(domain, &i));
    if (mapping != kIgnored) append_utf8(mapped, mapping);
  }
  // From here on the view points into mapped, which has to stay unchanged while ICU reads it.
  domain = mapped;
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      // ICU returns the length it needs when the buffer is too small, so the second attempt uses
      // that size.
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    // A name whose characters are all ignored ends with length 0, which is a failure even though
    // the empty-label error is masked out.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length == 0) {
      return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace

Ipv4Parse parse_ipv4_host(std::string_view text, std::uint32_t& address) {
  if (!ends_in_a_number(text)) return Ipv4Parse::not_a_number;
  std::uint64_t numbers[4];
  std::size_t count = 0;
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == 4) return Ipv4Parse::failure;
    if (!parse_ipv4_number(part, numbers[count])) return Ipv4Parse::failure;
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return Ipv4Parse::failure;
  }
  std::uint64_t last = numbers[count - 1];
  // The last number fills all the bytes that the earlier ones leave. In "127.1" count is 2, so the
  // limit is 2^24 and the sum below is 127 << 24 plus 1, which is 127.0.0.1.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return Ipv4Parse::failure;
  std::uint64_t value = last;
  for (std::size_t i = 0; i + 1 < count; ++i) value += numbers[i] << (8 * (3 - i));
  address = static_cast<std::uint32_t>(value);
  return Ipv4Parse::ok;
}

Result<HostKind> append_host(std::string& out, std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return make_error("unclosed IPv6 address");
    auto groups = parse_ipv6(input.substr(1, input.size() - 2));
    if (!groups) return make_error("invalid IPv6 address");
    out.push_back('[');
    append_ipv6(out, *groups);
    out.push_back(']');
    return HostKind::ipv6;
  }
  if (!special) {
    for (char c : input) {
      if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
        return make_error("forbidden code point in host");
      }
    }
    append_percent_encoded(out, input, encode_set::kC0Control);
    return input.empty() ? HostKind::empty : HostKind::opaque;
  }

  const std::size_t host_start = out.size();
  // The common case in one pass: an ASCII name without escapes is lower-cased straight into
  // the serialization while its bytes are classified.
  std::uint8_t seen = 0;
  out.resize(host_start + input.size());
  char* d = out.data() + host_start;
  for (char c : input) {
    auto b = static_cast<unsigned char>(c);
    seen |= kDomainBytes[b];
    *d++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  }
  if (seen & kNeedsDecoding) {
    // Drops the lower-cased copy and starts again from the input, as the conversion needs the
    // decoded text.
    out.resize(host_start);
    std::string decoded = (seen & kPercentByte) ? percent_decode(input) : std::string(input);
    auto ascii = domain_to_ascii(decoded);
    if (!ascii) return make_error("invalid domain");
    out.append(*ascii);
    // Only the converted text counts now: the input's own percent signs are gone, and a '/' that
    // came from "%2F" is caught below.
    seen = 0;
    for (char c : *ascii) seen |= kDomainBytes[static_cast<unsigned char>(c)];
  }
  if (seen & kForbiddenByte) return make_error("forbidden code point in domain");
  // This view points into out, so it must not be used after out is resized for the IPv4 text.
  std::string_view domain = std::string_view(out).substr(host_start);
  std::uint32_t address = 0;
  switch (parse_ipv4_host(domain, address)) {
    case Ipv4Parse::not_a_number:
      return HostKind::domain;
    case Ipv4Parse::failure:
      return make_error("invalid IPv4 address");
    case Ipv4Parse::ok:
      break;
  }
  out.resize(host_start);
  append_ipv4(out, address);
  return HostKind::ipv4;
}

}  // namespace kavri::url::detail
