/*
 * Wraps the direct curl client in a gate that a request passes before and after the fetch. get
 * parses the address, puts its literal host and port before the policy, hands the request on to
 * the wrapped client and then refuses redirect statuses. A failure at one step ends the call with
 * an error, and the later steps do not run.
 */
#include "content_blocker/literal_address_list_client.h"

#include <string>
#include <utility>

#include "content_blocker/curl_list_client.h"
#include "url/url.h"

namespace kavri::content_blocker {
namespace {

class LiteralAddressListClient final : public FilterListClient {
 public:
  LiteralAddressListClient(const url::AddressPolicy& policy,
                           std::unique_ptr<FilterListClient> direct)
      : policy_(policy), direct_(std::move(direct)) {}

  Result<FetchedList> get(const std::string& address, uint64_t max_body_bytes) override {
    auto parsed = url::Url::parse(address);
    if (!parsed) return make_error("not a list address: " + address);
    const std::optional<url::IpAddress> host = parsed->host_address();
    if (!host) {
      return make_error("this build looks up no names: " + std::string(parsed->hostname()));
    }
    const std::optional<std::uint16_t> port = parsed->port_or_default();
    if (!port || policy_.is_blocked_endpoint(url::SocketAddress{*host, *port})) {
      return make_error("this build does not reach " + std::string(parsed->host()));
    }
    // The parsed form goes out, not the caller's text, so the host and port that were checked are
    // the ones fetched.
    KAVRI_TRY_ASSIGN(FetchedList fetched, direct_->get(parsed->href(), max_body_bytes));
    if (fetched.status >= 300 && fetched.status <= 399) {
      return make_error("this build follows no redirect (HTTP status " +
                        std::to_string(fetched.status) + ")");
    }
    return fetched;
  }

  std::string status_error_text(int status) const override {
    return direct_->status_error_text(status);
  }

 private:
  const url::AddressPolicy& policy_;
  std::unique_ptr<FilterListClient> direct_;
};

}  // namespace

FilterListClientFactory literal_address_list_clients(const url::AddressPolicy& policy) {
  // The lambda keeps only a reference to the policy and wraps a newly made direct client at each
  // call.
  return [&policy]() -> Result<std::unique_ptr<FilterListClient>> {
    KAVRI_TRY_ASSIGN(std::unique_ptr<FilterListClient> direct, make_direct_curl_list_client());
    return std::unique_ptr<FilterListClient>(
        std::make_unique<LiteralAddressListClient>(policy, std::move(direct)));
  };
}

}  // namespace kavri::content_blocker
