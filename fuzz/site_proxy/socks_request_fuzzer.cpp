// Feeds the input to the relay's request reader exactly as the relay does (through its read-ahead,
// one exact-length part at a time) and checks the outcome against a plain reading of the whole
// message: the same answer, never a byte taken past the port, the bytes read past it kept in
// order, a destination that the host rules take without trouble, and address texts that parse
// back to the bytes sent.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "site_proxy/client_read_ahead.h"
#include "site_proxy/relay_candidates.h"
#include "site_proxy/socks_wire.h"
#include "url/ip_address.h"

namespace {

using kavri::site_proxy::ClientReadAhead;
using kavri::site_proxy::SocksReply;
using kavri::site_proxy::SocksRequestReader;
using Kind = SocksRequestReader::Step::Kind;

void require(bool condition) {
  if (!condition) std::abort();
}

struct Outcome {
  Kind kind = Kind::kReadMore;  // kReadMore: the input ended first
  std::vector<std::uint8_t> sent;
  std::optional<SocksReply> reply_on_end;
  std::size_t consumed = 0;
  std::string host;
  std::uint16_t port = 0;
  std::optional<kavri::url::IpAddress> literal;  // the address bytes of ATYP 1 and 4
};

Outcome expected_for(std::span<const std::uint8_t> in) {
  Outcome out;
  auto have = [&](std::size_t n) { return in.size() >= n; };
  auto reply = [&](SocksReply r, std::size_t consumed) {
    auto bytes = kavri::site_proxy::reply_bytes(r);
    out.sent.insert(out.sent.end(), bytes.begin(), bytes.end());
    out.kind = Kind::kRefuse;
    out.consumed = consumed;
    return out;
  };
  if (!have(2)) return out;
  out.consumed = 2;
  if (in[0] != 5 || in[1] == 0 || in[1] > 16) {
    out.kind = Kind::kCloseSilently;
    return out;
  }
  const std::size_t methods = in[1];
  if (!have(2 + methods)) return out;
  out.consumed = 2 + methods;
  bool no_auth = false;
  for (std::size_t i = 0; i < methods; ++i) no_auth = no_auth || in[2 + i] == 0;
  if (!no_auth) {
    out.sent = {5, 0xFF};
    out.kind = Kind::kSendAndClose;
    return out;
  }
  out.sent = {5, 0};
  std::size_t at = 2 + methods;
  if (!have(at + 4)) return out;
  const std::uint8_t* head = in.data() + at;
  at += 4;
  if (head[0] != 5 || head[1] != 1 || head[2] != 0) {
    return reply(SocksReply::kCommandNotSupported, at);
  }
  std::size_t address_length = 0;
  if (head[3] == 1) {
    address_length = 4;
  } else if (head[3] == 4) {
    address_length = 16;
  } else if (head[3] == 3) {
    if (!have(at + 1)) {
      out.reply_on_end = SocksReply::kAddressTypeNotSupported;
      return out;
    }
    address_length = in[at];
    at += 1;
    if (address_length == 0 || address_length > 253) {
      return reply(SocksReply::kAddressTypeNotSupported, at);
    }
  } else {
    return reply(SocksReply::kAddressTypeNotSupported, at);
  }
  if (!have(at + address_length)) {
    out.reply_on_end = SocksReply::kAddressTypeNotSupported;
    return out;
  }
  std::span<const std::uint8_t> address(in.data() + at, address_length);
  at += address_length;
  if (head[3] == 3) {
    std::string_view name(reinterpret_cast<const char*>(address.data()), address.size());
    if (!kavri::is_valid_utf8(name)) return reply(SocksReply::kAddressTypeNotSupported, at);
    out.host.assign(name);
  } else if (head[3] == 1) {
    out.literal = kavri::url::IpAddress::v4({address[0], address[1], address[2], address[3]});
  } else {
    std::array<std::uint8_t, 16> octets;
    for (std::size_t i = 0; i < 16; ++i) octets[i] = address[i];
    out.literal = kavri::url::IpAddress::v6(octets);
  }
  if (!have(at + 2)) return out;
  out.port = static_cast<std::uint16_t>(in[at] << 8 | in[at + 1]);
  at += 2;
  if (out.port == 0) return reply(SocksReply::kGeneralFailure, at);
  out.kind = Kind::kDestinationReady;
  out.consumed = at;
  return out;
}

// Reads IN through the relay's read-ahead in reads of changing size (at most what it has room
// for, as the relay's reads are) and hands the reader its exact parts from there.
Outcome read_as_the_relay_does(std::span<const std::uint8_t> in) {
  SocksRequestReader reader;
  ClientReadAhead input;
  Outcome out;
  std::size_t delivered = 0;
  for (unsigned turn = 0;; ++turn) {
    const std::size_t wanted = reader.wanted();
    require(wanted >= 1 && wanted <= 255);
    while (input.held() < wanted && delivered < in.size()) {
      const auto room = input.room();
      require(!room.empty());
      const std::size_t read = std::min(
          {room.size(), in.size() - delivered, std::size_t{1} + (in.size() * 31 + turn) % 300});
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(delivered), read, room.begin());
      input.added(read);
      delivered += read;
    }
    if (input.held() < wanted) {
      out.reply_on_end = reader.reply_on_read_failure();
      return out;
    }
    auto step = reader.feed(input.take(wanted));
    out.consumed += wanted;
    out.sent.insert(out.sent.end(), step.send.begin(), step.send.end());
    if (step.kind == Kind::kRefuse) {
      auto bytes = kavri::site_proxy::reply_bytes(step.reply);
      out.sent.insert(out.sent.end(), bytes.begin(), bytes.end());
    }
    if (step.kind != Kind::kReadMore) {
      require(reader.wanted() == 0);
      // What the read-ahead still holds is exactly what was read past the request, in order.
      const auto rest = input.rest();
      require(rest.size() == delivered - out.consumed);
      require(std::equal(rest.begin(), rest.end(),
                         in.begin() + static_cast<std::ptrdiff_t>(out.consumed)));
      out.kind = step.kind;
      out.host = reader.destination().host;
      out.port = reader.destination().port;
      return out;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  const Outcome expected = expected_for(in);
  const Outcome got = read_as_the_relay_does(in);
  require(got.kind == expected.kind);
  require(got.sent == expected.sent);
  require(got.reply_on_end == expected.reply_on_end);
  if (got.kind != Kind::kReadMore) require(got.consumed == expected.consumed);
  if (got.kind != Kind::kDestinationReady) return 0;

  require(got.port == expected.port && got.port != 0);
  require(kavri::is_valid_utf8(got.host));
  if (expected.literal) {
    // The text form handed to the host rules parses back to the address that was sent.
    auto parsed = kavri::url::IpAddress::parse_literal(got.host);
    require(parsed && *parsed == *expected.literal);
  } else {
    require(got.host == expected.host);
  }
  const auto& policy = kavri::url::public_address_policy();
  if (auto host = kavri::site_proxy::checked_host(got.host, policy)) {
    if (auto literal = kavri::site_proxy::literal_candidate(*host, got.port)) {
      require(!policy.is_blocked(literal->address));
      require(literal->port == got.port);
    }
  }
  return 0;
}
