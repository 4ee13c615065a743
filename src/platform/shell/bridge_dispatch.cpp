/*
 * Decides whether a view's address may call the host, and routes a parsed command either to the
 * page operations or to the program's dispatcher. Both routes get a responder built around the
 * caller's sink.
 */
#include "platform/shell/bridge_dispatch.h"

#include <utility>

#include "platform/shell/bridge_message.h"

namespace kavri::platform {

bool caller_may_call(std::optional<std::string_view> address,
                     const std::vector<std::string>& origins) {
  if (!address) return false;
  for (const std::string& origin : origins) {
    if (address_on_origin(*address, origin)) return true;
  }
  return false;
}

void hand_on_message(const BridgeRoutes& routes, BridgeMessage message,
                     command::Responder::Sink sink) {
  command::Responder responder(message.command, std::move(sink));

  if (is_page_operation(message.command)) {
    static const json::Value kNoArguments = json::Value::empty_object();
    const json::Value* args = command::arguments_value(message.arguments);
    // Page operations take their arguments by reference, so a shared empty object stands in where
    // the message has no argument value.
    routes.page_operation(message.command, args != nullptr ? *args : kNoArguments,
                          std::move(responder));
    return;
  }
  command::Invocation invocation{message.command, std::move(message.arguments), true,
                                 std::move(responder)};
  // dispatch gets the invocation by reference, so the responder is still at hand here for a
  // command nobody handled.
  if (!routes.dispatch(invocation)) {
    invocation.responder.answer(make_error("Command " + message.command + " not found"));
  }
}

}  // namespace kavri::platform
