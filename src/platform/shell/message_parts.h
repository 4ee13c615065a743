// A large message of the page posted in parts, each the body of a request of the page scheme of
// some megabytes, instead of one body of a hundred megabytes: a request's body crosses the page's
// web process on its main thread whole, and one of 130 MB posted by the backup worker held the
// page's thread for up to 230 ms, where parts of 8 MiB held it for 25 ms at most. The parts are
// kept here in order until the last one comes; the whole text is then taken as one posted message
// (posted_message.h). Main thread only; plain C++, tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::platform {

class MessageParts {
 public:
  // The most one message may come to: more than a whole library's save with its reader copies.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 30;
  // Messages being posted at once. A page loaded anew leaves what it was posting behind: the
  // message started longest ago is let go of when another would pass this number.
  static constexpr std::size_t kMaxPending = 4;

  // MAX_BYTES: what one message may come to (smaller in tests).
  explicit MessageParts(std::size_t max_bytes = kMaxMessageBytes) : max_bytes_(max_bytes) {}

  // Starts a message with its FIRST part; answers the message's token.
  Result<std::string> start(std::string_view first);
  // Adds PART to the message of TOKEN. An unknown token is an error, and so is a message that
  // would pass the most it may come to, which is then let go of.
  Status append(std::string_view token, std::string_view part);
  // The whole text of TOKEN's message ended by its LAST part; the message is let go of here.
  Result<std::string> finish(std::string_view token, std::string_view last);
  std::size_t size() const { return pending_.size(); }

 private:
  struct Pending {
    std::uint64_t started;
    std::string text;
  };
  std::size_t max_bytes_;
  std::map<std::string, Pending, std::less<>> pending_;
  std::uint64_t started_ = 0;
};

}  // namespace kavri::platform
