/*
 * Parses a SOCKS5 client's opening messages as a state machine that does no input or output of its
 * own. part_ names the part awaited and wanted_ its length; feed() checks one part, stores what it
 * needs of the address and port, and sets both for the next part. The returned Step tells the
 * caller what to write and whether to go on. Outcomes that end the exchange pass through finish(),
 * after which the reader accepts nothing more.
 */
#include "site_proxy/socks_wire.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "url/ip_address.h"

namespace kavri::site_proxy {
namespace {

constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kMethodNoAuthentication = 0;
constexpr std::uint8_t kCommandConnect = 1;
constexpr std::uint8_t kAddressIpv4 = 1;
constexpr std::uint8_t kAddressName = 3;
constexpr std::uint8_t kAddressIpv6 = 4;
constexpr std::size_t kMaxMethods = 16;
// The length byte could say up to 255, so lengths 254 and 255 are refused.
constexpr std::size_t kMaxNameLength = 253;

using Kind = SocksRequestReader::Step::Kind;

// The reply is a filler here, since it has meaning only with kRefuse. The spans passed in view
// constant arrays that outlive the returned Step.
SocksRequestReader::Step read_more(std::span<const std::uint8_t> send = {}) {
  return {Kind::kReadMore, send, SocksReply::kGeneralFailure};
}

SocksRequestReader::Step refuse(SocksReply reply) { return {Kind::kRefuse, {}, reply}; }

SocksRequestReader::Step close_silently() {
  return {Kind::kCloseSilently, {}, SocksReply::kGeneralFailure};
}

SocksRequestReader::Step send_and_close(std::span<const std::uint8_t> send) {
  return {Kind::kSendAndClose, send, SocksReply::kGeneralFailure};
}

SocksRequestReader::Step destination_ready() {
  return {Kind::kDestinationReady, {}, SocksReply::kGeneralFailure};
}

// The dotted quad of 4 bytes, or the compressed IPv6 text of 16.
std::string address_text(std::span<const std::uint8_t> bytes) {
  // Any length but 4 is taken as 16. The copies rely on feed() having compared the size with
  // wanted_.
  if (bytes.size() == 4) {
    std::array<std::uint8_t, 4> octets;
    std::copy(bytes.begin(), bytes.end(), octets.begin());
    return url::IpAddress::v4(octets).to_string();
  }
  std::array<std::uint8_t, 16> octets;
  std::copy(bytes.begin(), bytes.end(), octets.begin());
  return url::IpAddress::v6(octets).to_string();
}

}  // namespace

std::array<std::uint8_t, 10> reply_bytes(SocksReply reply) {
  return {kVersion, static_cast<std::uint8_t>(reply), 0x00, kAddressIpv4, 0, 0, 0, 0, 0, 0};
}

SocksRequestReader::Step SocksRequestReader::finish(Step step) {
  part_ = Part::kDone;
  wanted_ = 0;
  return step;
}

SocksRequestReader::Step SocksRequestReader::feed(std::span<const std::uint8_t> bytes) {
  // The kDone test is needed because an empty span would match a wanted_ of 0. The size test keeps
  // the indexing below in range, and a wrong size ends the reader for good.
  if (part_ == Part::kDone || bytes.size() != wanted_) return finish(close_silently());
  switch (part_) {
    case Part::kGreeting:
      if (bytes[0] != kVersion || bytes[1] < 1 || bytes[1] > kMaxMethods) {
        return finish(close_silently());
      }
      part_ = Part::kMethods;
      // The second greeting byte counts the methods: 05 02 makes the next part 2 bytes long.
      wanted_ = bytes[1];
      return read_more();

    case Part::kMethods:
      if (std::find(bytes.begin(), bytes.end(), kMethodNoAuthentication) == bytes.end()) {
        return finish(send_and_close(kNoAcceptableMethod));
      }
      part_ = Part::kRequestHead;
      wanted_ = 4;
      return read_more(kNoAuthenticationChosen);

    case Part::kRequestHead:
      // A wrong version or a non-zero third byte gets the same reply as an unsupported command.
      if (bytes[0] != kVersion || bytes[1] != kCommandConnect || bytes[2] != 0) {
        return finish(refuse(SocksReply::kCommandNotSupported));
      }
      switch (bytes[3]) {
        case kAddressIpv4:
          part_ = Part::kIpv4;
          wanted_ = 4;
          return read_more();
        case kAddressIpv6:
          part_ = Part::kIpv6;
          wanted_ = 16;
          return read_more();
        case kAddressName:
          part_ = Part::kNameLength;
          wanted_ = 1;
          return read_more();
        default:
          return finish(refuse(SocksReply::kAddressTypeNotSupported));
      }

    case Part::kIpv4:
    case Part::kIpv6:
      destination_.host = address_text(bytes);
      part_ = Part::kPort;
      wanted_ = 2;
      return read_more();

    case Part::kNameLength:
      // A zero length is refused here, so kName is never entered with nothing to read.
      if (bytes[0] == 0 || bytes[0] > kMaxNameLength) {
        return finish(refuse(SocksReply::kAddressTypeNotSupported));
      }
      part_ = Part::kName;
      wanted_ = bytes[0];
      return read_more();

    case Part::kName: {
      std::string_view name(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (!is_valid_utf8(name)) return finish(refuse(SocksReply::kAddressTypeNotSupported));
      destination_.host.assign(name);
      part_ = Part::kPort;
      wanted_ = 2;
      return read_more();
    }

    case Part::kPort:
      // The high byte comes first: 01 BB gives 1 * 256 + 187 = 443.
      destination_.port = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
      if (destination_.port == 0) return finish(refuse(SocksReply::kGeneralFailure));
      return finish(destination_ready());

    case Part::kDone:
      break;
  }
  return finish(close_silently());
}

// part_ is the part still awaited, so a stream that ends after a whole IPv4 address, with the port
// due, yields no reply.
std::optional<SocksReply> SocksRequestReader::reply_on_read_failure() const {
  switch (part_) {
    case Part::kIpv4:
    case Part::kIpv6:
    case Part::kNameLength:
    case Part::kName:
      return SocksReply::kAddressTypeNotSupported;
    default:
      return std::nullopt;
  }
}

}  // namespace kavri::site_proxy
