// The time limits of one relayed connection. Tests pass short ones; the relay of the application
// uses these defaults.
#pragma once

#include <chrono>

namespace kavri::site_proxy {

struct RelayLimits {
  // From acceptance until the first connection attempt begins: negotiation, host check and
  // lookup, refusal replies included. When it runs out the client is closed without a reply.
  std::chrono::milliseconds setup{8'000};
  // Each connection attempt to one candidate address.
  std::chrono::milliseconds connect_attempt{12'000};
  // The success reply and the copying in both directions, from the moment the destination's
  // connection is made.
  std::chrono::milliseconds relay{180'000};
};

}  // namespace kavri::site_proxy
