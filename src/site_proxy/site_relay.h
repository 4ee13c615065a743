// One relay: its listener on 127.0.0.1, its accept loop and connections on the thread
// "kavri-relay", and its address once started. The application owns exactly one
// (ApplicationRelay, site_proxy.h); tests make their own with an answering resolver, a policy that
// lets loopback through and short limits.
#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "site_proxy/relay_limits.h"
#include "url/public_address.h"
#include "url/resolver.h"

namespace kavri::site_proxy {

inline constexpr std::string_view kStartFailedPrefix =
    "Не удалось запустить защищённый транспорт Site mode: ";
inline constexpr std::string_view kPortUnknownPrefix =
    "Не удалось получить порт защищённого транспорта: ";

class SiteRelay {
 public:
  // POLICY and RESOLVER must outlive the relay.
  SiteRelay(const url::AddressPolicy& policy, url::Resolver& resolver, RelayLimits limits = {});
  // Closes the listener and every connection, and waits for the relay's thread.
  ~SiteRelay();

  SiteRelay(const SiteRelay&) = delete;
  SiteRelay& operator=(const SiteRelay&) = delete;

  // "socks5://127.0.0.1:" and the port. The first successful call binds the listener; later
  // calls, concurrent ones included, answer the same address. A failed start remembers nothing,
  // so the next call tries again.
  Result<std::string> start();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kavri::site_proxy
