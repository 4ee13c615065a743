// The bytes the relay has read from its client and not yet used. The negotiation reads whatever
// the client has sent into it and hands the request reader its exact parts from there, so that a
// greeting or a request costs one read instead of one per part. What is left once the request is
// complete came after it and belongs to the destination, ahead of everything still in the socket.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kavri::site_proxy {

class ClientReadAhead {
 public:
  // Room for the longest greeting (18 bytes) and request (260) with some to spare, so that a
  // request never needs more than one read once the client has sent it.
  static constexpr std::size_t kCapacity = 512;

  std::size_t held() const { return end_ - begin_; }

  // The next N held bytes (N <= held()); they stay valid until the next call of room().
  std::span<const std::uint8_t> take(std::size_t n) {
    const std::span<const std::uint8_t> part(bytes_.data() + begin_, n);
    begin_ += n;
    return part;
  }

  // Free space after the held bytes, which are first moved to the front; the caller reads into
  // it and reports the count with added(). Never empty while fewer than kCapacity bytes are held.
  std::span<std::uint8_t> room() {
    if (begin_ > 0) {
      std::memmove(bytes_.data(), bytes_.data() + begin_, held());
      end_ -= begin_;
      begin_ = 0;
    }
    return std::span(bytes_).subspan(end_);
  }
  void added(std::size_t n) { end_ += n; }

  // Everything held and not taken.
  std::span<const std::uint8_t> rest() const {
    return std::span<const std::uint8_t>(bytes_.data() + begin_, held());
  }

 private:
  std::array<std::uint8_t, kCapacity> bytes_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace kavri::site_proxy
