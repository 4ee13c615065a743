// The page's messages handed on in the order they came, whichever way each came (the script
// message handler or the page scheme). A large one is read and checked away from the main thread:
// the check of a backup's 100 MB text holds a thread for a few hundred milliseconds, and the main
// thread is the one that draws the window and takes its input. Whatever comes meanwhile waits
// behind it, so that no message overtakes one sent before it (the database commands take their
// places in the order they are handed on). Main thread only, but for the reading it hands away.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "command/invocation.h"
#include "platform/shell/bridge_dispatch.h"

namespace kavri::platform {

// From this size on a message is read away from the main thread, when there is somewhere to.
inline constexpr std::size_t kReadElsewhereBytes = 1024 * 1024;

class OrderedMessages {
 public:
  // Runs a job on some other thread.
  using Elsewhere = std::function<void(std::function<void()>)>;
  // Runs a job on the main thread at its next turn.
  using OnMain = std::function<void(std::function<void()>)>;
  // Answers a text that is no message with its refusal.
  using Refuse = std::function<void(std::string)>;

  // Without ELSEWHERE every message is read on the main thread as it comes.
  OrderedMessages(BridgeRoutes routes, Elsewhere elsewhere, OnMain on_main);
  ~OrderedMessages();
  OrderedMessages(const OrderedMessages&) = delete;
  OrderedMessages& operator=(const OrderedMessages&) = delete;

  // TEXT (its memory kept alive by OWNER; copied without one) is read by parse_bridge_message and
  // handed to the routes with a responder around SINK, or refused through REFUSE with the
  // parser's text; at once when nothing waits and it is not large, else in its turn.
  void take(std::string_view text, std::shared_ptr<const void> owner, command::Responder::Sink sink,
            Refuse refuse);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kavri::platform
