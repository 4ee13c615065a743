// The site relay: a SOCKS5 proxy (CONNECT only, no authentication) on 127.0.0.1 at a port the
// system picks, through which every connection of the article browser goes. For each connection
// it checks the requested host by the public-address rules, resolves a name itself, refuses the
// whole request when any address is local, connects to the first address that accepts, answers,
// and copies bytes both ways until both sides end, a failure, or 180 s.
//
// Sockets, timers and coroutines come from standalone Asio (a well-kept library); the SOCKS5
// negotiation is our own (socks_wire.h), because the relay answers an exact subset with exact
// reply codes and must never read ahead of the request. Failures while serving are never
// logged: the browser sees a refusal reply or a closed connection.
#pragma once

#include <string>

#include "base/result.h"
#include "site_proxy/site_relay.h"
#include "url/resolver.h"

namespace kavri::site_proxy {

// The application's relay: the application's address rules (public_address_policy() in a
// release) and a system resolver of its own (two lookups at once). The application owns one and
// starts it on first need; it then runs until the process ends. POLICY outlives the relay.
class ApplicationRelay {
 public:
  explicit ApplicationRelay(const url::AddressPolicy& policy);
  SiteRelay& relay() { return relay_; }

 private:
  url::SystemResolver resolver_;
  SiteRelay relay_;
};

// Command get_site_proxy_url (no arguments, asynchronous): the relay's address as a JSON string,
// starting the relay on first need, or the error text of the start. Any thread but the main
// one: the first call binds the listener.
Result<std::string> get_site_proxy_url(SiteRelay& relay);

}  // namespace kavri::site_proxy
