// The text form of the page <-> host wire: what the page posts to the "kavri" message handler and
// what the host replies. Plain C++ over src/json so it is tested without a display.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "command/invocation.h"
#include "json/value.h"
#include "platform/shell/answer_handover.h"

namespace kavri::platform {

struct BridgeMessage {
  std::string command;
  command::Arguments arguments;
};

// From this size on, a message's "args" object is kept as its text (json/deferred_object.h):
// a whole library is read into its records without a value tree between.
inline constexpr std::size_t kDeferredMessageBytes = 64 * 1024;

// TEXT is {"cmd": NAME, "args": OBJECT} or {"cmd": NAME, "bytes": true}; an absent "args" is an
// empty object. Anything else is an error with a text the page can show. The arguments of a
// large message are checked as strictly as a small one's; they stay in TEXT's memory when OWNER
// keeps it alive, and are copied without an owner.
Result<BridgeMessage> parse_bridge_message(std::string_view text,
                                           std::shared_ptr<const void> owner = nullptr);

// "1" and the answer's JSON text, or "0" and the error text.
std::string reply_text(const command::Answer& answer);

// The reply the page gets for ANSWER: reply_text, except that with a HANDOVER an answer of
// kHandedOverAnswerBytes or more is kept there, and the reply is "2", the address (ORIGIN and
// the kept answer's path) under which the page reads the parts of the answer's JSON text, once
// each, a space and how many parts there are. Without one every answer goes in the reply itself.
std::string page_reply(command::Answer answer, AnswerHandover* handover, std::string_view origin);

// Whether ADDRESS is on ORIGIN (scheme://host[:port], no trailing slash): ADDRESS is ORIGIN
// itself or ORIGIN followed by "/", "?" or "#". A longer host ("kavri://app.evil") is not.
bool address_on_origin(std::string_view address, std::string_view origin);

// Names the shell answers itself rather than the command dispatcher.
inline bool is_page_operation(std::string_view command) { return command.starts_with("plugin:"); }

}  // namespace kavri::platform
