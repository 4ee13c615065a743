// The text form of the page <-> host wire: what the page posts to the "kavri" message handler and
// what the host replies. Plain C++ over src/json so it is tested without a display.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "command/invocation.h"
#include "json/value.h"

namespace kavri::platform {

struct BridgeMessage {
  std::string command;
  std::variant<json::Value, command::BytesPayload> arguments;
};

// TEXT is {"cmd": NAME, "args": OBJECT} or {"cmd": NAME, "bytes": true}; an absent "args" is an
// empty object. Anything else is an error with a text the page can show.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// "1" and the answer's JSON text, or "0" and the error text.
std::string reply_text(const command::Answer& answer);

// Whether ADDRESS is on ORIGIN (scheme://host[:port], no trailing slash): ADDRESS is ORIGIN
// itself or ORIGIN followed by "/", "?" or "#". A longer host ("kavri://app.evil") is not.
bool address_on_origin(std::string_view address, std::string_view origin);

// Names the shell answers itself rather than the command dispatcher.
inline bool is_page_operation(std::string_view command) { return command.starts_with("plugin:"); }

}  // namespace kavri::platform
