// The filter-list client of the builds that must reach no address they were not given: the test
// build (one loopback fixture server admitted) and the benchmark builds. Only a URL whose host is
// an address literal that the policy admits, with its port, is fetched; a name is refused before
// anything looks it up, and neither a proxy nor a redirect is followed, since either could lead
// to a name. A release uses make_curl_list_client, which fetches the lists from their own hosts.
#pragma once

#include "content_blocker/filter_list_client.h"
#include "url/public_address.h"

namespace kavri::content_blocker {

// POLICY must outlive every client the factory makes.
FilterListClientFactory literal_address_list_clients(const url::AddressPolicy& policy);

}  // namespace kavri::content_blocker
