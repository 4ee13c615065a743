// The one HTTP GET of the feed engine (feeds, article pages, images). Every hop's host is
// resolved and checked by the public-address rules first, and libcurl is then pinned to exactly
// the addresses that passed (CURLOPT_RESOLVE), with a socket-open hook that refuses any other
// address, so no second lookup can lead a connection elsewhere. No proxy, no automatic
// redirects (each target is checked like the first, at most 8), a new connection per hop, and
// the body is handed back unread for the caller to read within its limit.
//
// The body is counted as it is decoded: a small brotli or zstd answer can inflate a
// thousandfold and more, so the transfer stops as soon as the decoded bytes pass the request's
// limit instead of decoding on into the client's own buffers. The client is never paused (a
// paused libcurl keeps decoding into a buffer of its own, which a bomb fills until it fails with
// "Out of memory"); it runs only while the caller asks for the next chunk, so what it holds
// stays within one round of reading, and within the limit.
//
// On libcurl (HTTP/1.1, TLS verified against the system's roots, gzip/brotli/zstd decoding).
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "url/public_address.h"
#include "url/resolver.h"
#include "url/url.h"

namespace kavri::rss {

inline constexpr std::string_view kUserAgent = "KAVRI/0.1 (Windows; RSS reader)";
inline constexpr int kMaxRedirects = 8;

struct CheckedRequest {
  explicit CheckedRequest(url::Url first) : url(std::move(first)) {}

  url::Url url;
  std::chrono::milliseconds timeout{10'000};  // per hop, from connecting to the body's end
  std::string accept;
  std::string etag;           // If-None-Match, unless empty or `force`
  std::string last_modified;  // If-Modified-Since, unless empty or `force`
  std::string timeout_message;
  std::string failure_context;
  bool force = false;
  // The most body bytes the caller takes, counted after the content coding is undone. Once the
  // body passes it, decoding stops: the chunks read so far then add up to more than the limit
  // (the caller refuses the body with its own text), and a further read fails.
  std::uint64_t body_limit = std::numeric_limits<std::uint64_t>::max();
};

// Where outgoing connections may go: name lookups and the address rules. Production code passes
// a SystemResolver and url::public_address_policy(); tests pass their own.
struct NetworkAccess {
  url::Resolver& resolver;
  const url::AddressPolicy& policy = url::public_address_policy();
};

// The first response that is not a redirect, with its body still to be read.
class CheckedResponse {
 public:
  virtual ~CheckedResponse() = default;
  virtual int status() const = 0;
  // The address of the last hop.
  virtual const url::Url& final_url() const = 0;
  // The first header of that name (ASCII case ignored), its value without surrounding blanks.
  virtual std::optional<std::string_view> header(std::string_view name) const = 0;
  // The next piece of the body, nothing at its end, or the HTTP client's description of why
  // reading failed (the hop's time-out keeps running while the body is read).
  virtual Result<std::optional<std::string>> read_chunk() = 0;
};

Result<std::unique_ptr<CheckedResponse>> send_checked_request(const CheckedRequest& request,
                                                              const NetworkAccess& network);

// One hop of send_checked_request, up to the response head, redirects included: libcurl's name
// resolution of the URL's host is pinned to `pinned` (none: the host is a literal), and the
// socket-open hook lets it connect to an address of `allowed` only. The caller has checked both.
Result<std::unique_ptr<CheckedResponse>> request_one_hop(
    const CheckedRequest& request, const url::Url& url,
    const std::vector<url::SocketAddress>& pinned, std::vector<url::SocketAddress> allowed);

// A header value made only of visible ASCII and tab, else nothing.
std::optional<std::string_view> visible_header(const CheckedResponse& response,
                                               std::string_view name);
// A Content-Length of an optional "+" and decimal digits, else nothing.
std::optional<std::uint64_t> declared_length(const CheckedResponse& response);

}  // namespace kavri::rss
