#include "site_proxy/site_proxy.h"

#include "url/resolver.h"

namespace kavri::site_proxy {
namespace {

// Never destroyed: the relay has no stop and lives until the process ends, and a lookup still in
// flight at exit must not meet a half-destroyed relay.
SiteRelay& application_relay() {
  static SiteRelay* const relay =
      new SiteRelay(url::public_address_policy(), *new url::SystemResolver(2));
  return *relay;
}

}  // namespace

Result<std::string> start_site_proxy() { return application_relay().start(); }

Result<std::string> get_site_proxy_url() { return get_site_proxy_url(application_relay()); }

Result<std::string> get_site_proxy_url(SiteRelay& relay) {
  KAVRI_TRY_ASSIGN(std::string address, relay.start());
  // The address is "socks5://127.0.0.1:" and digits: nothing in it needs escaping.
  return "\"" + address + "\"";
}

}  // namespace kavri::site_proxy
