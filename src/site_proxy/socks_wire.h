// The SOCKS5 side of the relay (RFC 1928, CONNECT without authentication): the reader of the
// client's greeting and request, and the replies. Our own code: the relay answers a fixed subset
// with exact reply codes, and the reader only says how many bytes it wants next, so the relay
// hands it exact parts of what it has read and knows where the request ends: the bytes after it
// are the destination's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kavri::site_proxy {

enum class SocksReply : std::uint8_t {
  kSucceeded = 0,
  kGeneralFailure = 1,
  kNotAllowed = 2,
  kHostUnreachable = 4,
  kCommandNotSupported = 7,
  kAddressTypeNotSupported = 8,
};

// 05 REP 00 01 00000000 0000: the bound address is never reported.
std::array<std::uint8_t, 10> reply_bytes(SocksReply reply);

inline constexpr std::array<std::uint8_t, 2> kNoAuthenticationChosen{0x05, 0x00};
inline constexpr std::array<std::uint8_t, 2> kNoAcceptableMethod{0x05, 0xFF};

// The destination as the client named it: dotted quad, IPv6 text without brackets, or the name
// exactly as sent (valid UTF-8, not yet normalised).
struct SocksDestination {
  std::string host;
  std::uint16_t port = 0;
};

// Reads greeting, method bytes, request head, address and port, one exact part at a time: the
// caller reads exactly wanted() bytes and hands them to feed(), until a step other than
// kReadMore comes back.
class SocksRequestReader {
 public:
  struct Step {
    enum class Kind {
      kReadMore,         // read wanted() bytes next; send `send` first when it is set
      kCloseSilently,    // close without writing anything
      kSendAndClose,     // write `send`, then close
      kRefuse,           // write reply_bytes(reply), then close
      kDestinationReady  // destination() holds the request; nothing was sent for the request
    };
    Kind kind = Kind::kReadMore;
    std::span<const std::uint8_t> send;
    SocksReply reply = SocksReply::kGeneralFailure;
  };

  // The exact number of bytes the next feed() takes (0 once the reader is finished).
  std::size_t wanted() const { return wanted_; }

  // BYTES must hold exactly wanted() bytes.
  Step feed(std::span<const std::uint8_t> bytes);

  // What to answer when the next read fails or meets end of stream: the address bytes are
  // answered with "address type not supported", every other part with silence.
  std::optional<SocksReply> reply_on_read_failure() const;

  const SocksDestination& destination() const { return destination_; }

 private:
  enum class Part {
    kGreeting,
    kMethods,
    kRequestHead,
    kIpv4,
    kIpv6,
    kNameLength,
    kName,
    kPort,
    kDone
  };

  Step finish(Step step);

  Part part_ = Part::kGreeting;
  std::size_t wanted_ = 2;
  SocksDestination destination_;
};

}  // namespace kavri::site_proxy
