// What the host does with one message of the page, whichever way it came (the script message
// handler or a request of the page scheme): the caller's address checked against the page's
// origins, and the parsed command handed to the page operations or the dispatcher (in the order
// the messages came: ordered_messages.h).
// Plain C++, tested without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/invocation.h"
#include "json/value.h"

namespace kavri::platform {

struct BridgeMessage;

struct BridgeRoutes {
  // The program's own commands: true when handled; false makes the bridge answer
  // "Command NAME not found".
  std::function<bool(command::Invocation&)> dispatch;
  // Names beginning with "plugin:"; the arguments are always an object here.
  std::function<void(const std::string& name, const json::Value& args, command::Responder)>
      page_operation;
};

// The refusal of a caller whose view shows an address off the page's origins.
inline constexpr std::string_view kCallerRefused = "the page at this address may not call the host";

// Whether a view showing ADDRESS (nothing: no address yet) may call the host.
bool caller_may_call(std::optional<std::string_view> address,
                     const std::vector<std::string>& origins);

// Hands the command of MESSAGE to ROUTES with a responder around SINK, which then gets the one
// answer.
void hand_on_message(const BridgeRoutes& routes, BridgeMessage message,
                     command::Responder::Sink sink);

}  // namespace kavri::platform
