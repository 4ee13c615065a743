// Large messages of the page posted as the body of a request of the page scheme instead of as a
// string value of a script message (the other direction of answer_handover.h): a message string
// is made by WebKit in this process's own script engine, and a request's body never becomes one.
// The page posts its message text to kMessagePath; the response's body is the same reply text the
// script message handler gives ("1", "0" or "2" and the rest). Plain C++, tested without a
// display; bridge.cpp reads the request's body and hands it here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/answer_handover.h"
#include "platform/shell/bridge_dispatch.h"
#include "platform/shell/message_parts.h"
#include "platform/shell/ordered_messages.h"
#include "platform/shell/scheme_handler.h"

namespace kavri::platform {

// The path of the page's origin that messages are posted to.
inline constexpr std::string_view kMessagePath = "/.kavri-message";

// Where a large message's parts but the last are posted (message_parts.h): the first to this path,
// whose reply is the message's token, each further one to this path, "/" and the token. The last
// part goes to kMessagePath, "/" and the token, and the whole message is then taken as one posted
// to kMessagePath.
inline constexpr std::string_view kMessagePartPath = "/.kavri-message-part";

// What a request posts: a whole message, or the first, a further or the last part of one (with
// its message's token).
struct PostedTarget {
  enum class Kind { message, first_part, part, last_part };
  Kind kind = Kind::message;
  std::string token;
};

// What REQUEST posts; nothing for a request that carries no message for the bridge (any method
// but POST, another path, a token that is not one this host gives).
std::optional<PostedTarget> posted_target(const SchemeRequest& request);

// Whether REQUEST carries a message for the bridge, whole or a part of one.
bool is_posted_message(const SchemeRequest& request);

// The page scheme's refusal (405) of a request it does not serve: any method but GET and HEAD,
// and a read of kMessagePath. Nothing for a request the page's own handler answers.
std::optional<SchemeReply> refuse_unserved_request(const SchemeRequest& request);

// The origin serving the page scheme, first of ORIGINS; empty when there is none.
std::string page_origin(const std::vector<std::string>& origins);

// The one origin other than the page's own that may read what the page scheme hands over (the
// development server's page, second of ORIGINS); empty when there is none.
std::string other_reading_origin(const std::vector<std::string>& origins);

// A reply of the page scheme that the page reads (a handed-over answer, a posted message's reply):
// never cached, and readable by READING_ORIGIN too when it is not empty, by no other origin.
SchemeReply readable_reply(int status, std::string content_type, std::string body,
                           const std::string& reading_origin);

// The view a message was posted from, as the page scheme's request tells it.
struct PostedCaller {
  bool main_view = false;              // the request came from the main view
  std::optional<std::string> address;  // the address that view shows
};

class MessageDesk {
 public:
  using Finish = std::function<void(SchemeReply)>;

  // MESSAGES hands the desk's messages on, in order with the script messages. ORIGINS as in
  // BridgeOptions: where the page may call from, the first serving the page scheme. Without
  // ANSWERS every answer goes in the reply itself.
  MessageDesk(std::shared_ptr<OrderedMessages> messages, std::vector<std::string> origins,
              std::shared_ptr<AnswerHandover> answers);

  // 403 for a caller that may not call the host, before its message is read; nothing otherwise.
  std::optional<SchemeReply> refusal(const PostedCaller& caller) const;

  // Checks CALLER again (its view may have gone on to another page while the message was read),
  // parses TEXT (kept alive by OWNER) and dispatches it. FINISH gets the reply once: here for a
  // refusal or a command answered at once, later on the main thread for a task's answer.
  void take(const PostedCaller& caller, std::string_view text, std::shared_ptr<const void> owner,
            Finish finish) const;

  // Takes TEXT posted to TARGET: a whole message as take() does, and so a last part with the
  // parts posted before it; a first or further part is kept and answered at once (the first's
  // reply is its message's token), a part the desk cannot keep refused with 400 and why.
  void take_posted(const PostedTarget& target, const PostedCaller& caller, std::string_view text,
                   std::shared_ptr<const void> owner, Finish finish) const;

 private:
  std::vector<std::string> origins_;
  std::shared_ptr<AnswerHandover> answers_;
  // The messages being posted in parts; a pointer, as the desk is shared as a constant.
  std::shared_ptr<MessageParts> parts_ = std::make_shared<MessageParts>();
  std::shared_ptr<OrderedMessages> messages_;
};

}  // namespace kavri::platform
