// Serving one accepted connection of the relay: negotiation, the destination's checks, the
// connection attempts, the reply, and the copying in both directions. Failures are never
// reported; the client sees a refusal reply or a closed connection.
#pragma once

#include <memory>

#include "site_proxy/answer_gate.h"
#include "site_proxy/asio.h"
#include "site_proxy/connection_permits.h"
#include "site_proxy/relay_limits.h"
#include "url/public_address.h"
#include "url/resolver.h"

namespace kavri::site_proxy {

// What every connection of one relay shares; it outlives them all.
struct RelayServices {
  const url::AddressPolicy& policy;
  url::Resolver& resolver;
  RelayLimits limits;
  std::shared_ptr<AnswerGate> gate;
};

// Serves CLIENT to its end and gives PERMIT back then. Runs on the relay's thread.
asio::awaitable<void> site_proxy_connection_task(asio::ip::tcp::socket client,
                                                 ConnectionPermits::Permit permit,
                                                 const RelayServices& services);

}  // namespace kavri::site_proxy
