// What the image command needs of the network: the feed engine's checked GET, whose every hop is
// resolved and checked by the public-address rules and whose body is read chunk by chunk. Tests
// pass a fetcher of their own.
#pragma once

#include <memory>

#include "base/result.h"
#include "rss/checked_request.h"

namespace kavri::media {

class ImageFetcher {
 public:
  virtual ~ImageFetcher() = default;
  // The first response that is not a redirect, its body unread; or the one user text of the
  // failure (a refused host, too many redirects, the time-out, a failed request).
  virtual Result<std::unique_ptr<rss::CheckedResponse>> send(
      const rss::CheckedRequest& request) = 0;
};

// The real one: send_checked_request with the application's resolver and address rules.
class CheckedImageFetcher final : public ImageFetcher {
 public:
  explicit CheckedImageFetcher(rss::NetworkAccess network) : network_(network) {}
  Result<std::unique_ptr<rss::CheckedResponse>> send(const rss::CheckedRequest& request) override {
    return rss::send_checked_request(request, network_);
  }

 private:
  rss::NetworkAccess network_;
};

}  // namespace kavri::media
