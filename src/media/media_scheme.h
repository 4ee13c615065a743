// The handler of the kavri-media scheme. The shell calls it synchronously on the main thread
// for every request of the scheme and passes its answer back to the web view unchanged.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/image_store.h"

namespace kavri::media {

struct MediaResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The key of a request: the path of its address (the part after the scheme and any authority,
// without query or fragment) with every leading "/" removed, nothing decoded.
std::string_view media_request_key(std::string_view request_uri);

// Answers a stored key with 200, Content-Type image/png, Cache-Control no-store,
// X-Content-Type-Options nosniff and the PNG; anything else (unknown or evicted key, an unusable
// store) with 404, Cache-Control no-store and no body. The method, host, headers and body of the
// request do not matter, so only its address is taken. Never fails.
MediaResponse serve_media_request(std::string_view request_uri, ImageStore& store);

}  // namespace kavri::media
