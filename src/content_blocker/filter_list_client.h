// What the filter-list update needs of an HTTP client: one GET with the list limits applied while
// the body arrives, so that a list that is too large is never held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace kavri::content_blocker {

struct FetchedList {
  int status = 0;
  std::optional<uint64_t> declared_length;  // Content-Length, when the server sent one
  bool too_large = false;  // the declared length or the body passed the limit; body incomplete
  std::string body;        // empty for a status of 400 and above
};

class FilterListClient {
 public:
  virtual ~FilterListClient() = default;
  // Sends the GET and reads the body, stopping early for an error status, a declared length
  // above `max_body_bytes` or a body that grows past it. A failure to send or to read the body
  // answers the client's own error text.
  virtual Result<FetchedList> get(const std::string& url, uint64_t max_body_bytes) = 0;
  // The client's text for an error status ("HTTP status 404 Not Found").
  virtual std::string status_error_text(int status) const = 0;
};

// A client for one update; its build error is the update's answer.
using FilterListClientFactory = std::function<Result<std::unique_ptr<FilterListClient>>()>;

}  // namespace kavri::content_blocker
