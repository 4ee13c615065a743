// What the image command needs of the network: one checked GET (every hop resolved and checked
// by the public-address rules, redirects followed by the client itself) whose body is read chunk
// by chunk. The real one is the feed engine's checked HTTP client; tests pass their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/url.h"

namespace kavri::media {

struct ImageFetchRequest {
  const url::Url& url;
  std::string_view accept;
  std::chrono::seconds timeout;
  std::string_view timeout_message;  // the whole error text of a time-out
  std::string_view failure_context;  // put before ": " and the cause of any other failure
};

class ImageResponseBody {
 public:
  virtual ~ImageResponseBody() = default;
  // The next chunk of the (content-decoded) body, or nothing at its end; a failure carries the
  // HTTP client's own description of the cause.
  virtual Result<std::optional<std::string>> next_chunk() = 0;
};

struct ImageResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, in order
  // The body's length when the client knows it in advance (Content-Length of a body that is not
  // content-encoded).
  std::optional<std::uint64_t> declared_length;
  std::unique_ptr<ImageResponseBody> body;
};

class ImageFetcher {
 public:
  virtual ~ImageFetcher() = default;
  // The first response that is not a redirect, its body unread; or the one user text of the
  // failure (a refused host, too many redirects, the time-out, a failed request).
  virtual Result<ImageResponse> send(const ImageFetchRequest& request) = 0;
};

}  // namespace kavri::media
