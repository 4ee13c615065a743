#include "site_proxy/site_proxy.h"

namespace kavri::site_proxy {

ApplicationRelay::ApplicationRelay(const url::AddressPolicy& policy)
    : resolver_(2), relay_(policy, resolver_) {}

Result<std::string> get_site_proxy_url(SiteRelay& relay) {
  KAVRI_TRY_ASSIGN(std::string address, relay.start());
  // The address is "socks5://127.0.0.1:" and digits: nothing in it needs escaping.
  return "\"" + address + "\"";
}

}  // namespace kavri::site_proxy
