// The filter-list download client on libcurl: user agent "_kavri/2.8 content-filter-updater",
// 40 seconds per request from connecting to the last body byte, up to 10 redirects, gzip and
// brotli decoded, TLS verified against the system's roots, proxies from the environment. Unlike
// the feed client it is not pinned to checked addresses: the lists come from fixed addresses.
#pragma once

#include "content_blocker/filter_list_client.h"

namespace kavri::content_blocker {

Result<std::unique_ptr<FilterListClient>> make_curl_list_client();
// The same without a proxy and without following redirects: the client asks exactly the address
// it is given (see literal_address_list_client.h).
Result<std::unique_ptr<FilterListClient>> make_direct_curl_list_client();

}  // namespace kavri::content_blocker
