/*
 * Turns POST requests of the page scheme into bridge messages, and what comes of them into scheme
 * replies. A request is sorted by method and path; a whole text goes to take(), while parts
 * collect in parts_ until the last one joins them and the result goes to take() too. From there
 * the shared OrderedMessages gets the text with two ways back, a sink for the command's answer and
 * a refusal for a text that does not parse, both ending in the same finish callback. The caller is
 * checked before a text is kept or parsed.
 */
#include "platform/shell/posted_message.h"

#include <utility>

#include "platform/shell/bridge_message.h"
#include "platform/shell/main_thread_sink.h"

namespace kavri::platform {
namespace {

// Every reply to a posted message: plain text the page reads as it reads a script message's reply.
SchemeReply message_reply(int status, std::string body, const std::string& reading_origin) {
  return readable_reply(status, "text/plain; charset=utf-8", std::move(body), reading_origin);
}

// The pending reply of one posted message, answered and let go of on the main thread (as the
// script message's PendingReply in bridge.cpp); a large answer is handed over by its address.
struct PostedAnswer {
  // take() fills these four by position, and the last two are both strings, so a change of order
  // here would still compile and swap the origins.
  MessageDesk::Finish finish;
  std::shared_ptr<AnswerHandover> answers;
  std::string origin;
  std::string reading_origin;

  void answer(command::Answer answer) {
    finish(
        message_reply(200, page_reply(std::move(answer), answers.get(), origin), reading_origin));
  }
};

bool is_read(std::string_view method) { return method == "GET" || method == "HEAD"; }

// Whether TEXT is a token one_time_token() gives.
bool is_token(std::string_view text) {
  // Both tests are needed: 32 characters exactly, and lower-case hex digits alone. An upper-case
  // "A" or a further "/" after the token makes it no token.
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The token after BASE and "/" in PATH; nothing when PATH is not that.
std::optional<std::string_view> token_after(std::string_view path, std::string_view base) {
  // The "/" test keeps the two paths apart, as kMessagePath is a prefix of kMessagePartPath: for
  // "/.kavri-message-part/..." and the 15 characters of kMessagePath, path[15] is "-", so a
  // further part is never taken for a last one. The size test comes first, so that
  // path[base.size()] exists.
  if (!path.starts_with(base) || path.size() <= base.size() || path[base.size()] != '/') {
    return std::nullopt;
  }
  std::string_view token = path.substr(base.size() + 1);
  if (!is_token(token)) return std::nullopt;
  return token;
}

}  // namespace

std::optional<PostedTarget> posted_target(const SchemeRequest& request) {
  using Kind = PostedTarget::Kind;
  if (request.method != "POST") return std::nullopt;
  const std::string_view path = request.path;
  if (path == kMessagePath) return PostedTarget{Kind::message, {}};
  if (path == kMessagePartPath) return PostedTarget{Kind::first_part, {}};
  if (auto token = token_after(path, kMessagePartPath)) {
    // The token is a view into request.path; the target gets a copy and may outlive the request.
    return PostedTarget{Kind::part, std::string(*token)};
  }
  if (auto token = token_after(path, kMessagePath)) {
    return PostedTarget{Kind::last_part, std::string(*token)};
  }
  return std::nullopt;
}

bool is_posted_message(const SchemeRequest& request) { return posted_target(request).has_value(); }

std::optional<SchemeReply> refuse_unserved_request(const SchemeRequest& request) {
  // A POST to kMessagePath is answered with 405 here as well, so posted messages have to be
  // claimed through posted_target() before this is asked.
  if (is_read(request.method) && request.path != kMessagePath) return std::nullopt;
  const char* why = request.path == kMessagePath
                        ? "messages are posted to this address, not read from it"
                        : "the page scheme answers only GET and HEAD here";
  return SchemeReply{405,
                     {{"Content-Type", "text/plain; charset=utf-8"},
                      {"Allow", request.path == kMessagePath ? "POST" : "GET, HEAD"}},
                     why};
}

std::string page_origin(const std::vector<std::string>& origins) {
  return origins.empty() ? std::string() : origins.front();
}

std::string other_reading_origin(const std::vector<std::string>& origins) {
  return origins.size() > 1 ? origins[1] : std::string();
}

SchemeReply readable_reply(int status, std::string content_type, std::string body,
                           const std::string& reading_origin) {
  SchemeReply reply{status,
                    {{"Content-Type", std::move(content_type)}, {"Cache-Control", "no-store"}},
                    std::move(body)};
  // Without this header a page of another origin cannot read the body. An empty origin adds no
  // header at all, rather than an empty one.
  if (!reading_origin.empty()) {
    reply.headers.emplace_back("Access-Control-Allow-Origin", reading_origin);
  }
  return reply;
}

MessageDesk::MessageDesk(std::shared_ptr<OrderedMessages> messages,
                         std::vector<std::string> origins, std::shared_ptr<AnswerHandover> answers)
    : origins_(std::move(origins)), answers_(std::move(answers)), messages_(std::move(messages)) {}

std::optional<SchemeReply> MessageDesk::refusal(const PostedCaller& caller) const {
  // Both conditions must hold: a permitted address in a view other than the main one is still
  // refused.
  if (caller.main_view && caller_may_call(caller.address, origins_)) return std::nullopt;
  return message_reply(403, std::string(kCallerRefused), other_reading_origin(origins_));
}

void MessageDesk::take(const PostedCaller& caller, std::string_view text,
                       std::shared_ptr<const void> owner, Finish finish) const {
  if (auto refused = refusal(caller)) {
    finish(std::move(*refused));
    return;
  }
  // The finish callback is copied into the pending answer and into the refusal below.
  // OrderedMessages uses one of the two for a message: the refusal when parsing fails, else the
  // sink.
  auto pending = std::make_shared<PostedAnswer>(
      PostedAnswer{finish, answers_, page_origin(origins_), other_reading_origin(origins_)});
  // A text that is no message is answered as the script message handler answers it: the page's
  // call fails with the same text.
  messages_->take(text, std::move(owner), main_thread_sink(pending),
                  [finish, origin = other_reading_origin(origins_)](const std::string& why) {
                    // The status stays 200 because the request itself was served; the leading "0"
                    // is what tells the page that its call failed.
                    finish(message_reply(200, "0" + why, origin));
                  });
}

void MessageDesk::take_posted(const PostedTarget& target, const PostedCaller& caller,
                              std::string_view text, std::shared_ptr<const void> owner,
                              Finish finish) const {
  using Kind = PostedTarget::Kind;
  if (target.kind == Kind::message) {
    take(caller, text, std::move(owner), std::move(finish));
    return;
  }
  // Parts are checked here, before parts_ keeps anything. The last part is checked again in
  // take(), with the same caller.
  if (auto refused = refusal(caller)) {
    finish(std::move(*refused));
    return;
  }
  const std::string reading_origin = other_reading_origin(origins_);
  // Captures by reference, which holds only because it is called before this function returns; it
  // must not be stored or passed to a later callback.
  auto refuse = [&](const Error& error) {
    finish(message_reply(400, error.message, reading_origin));
  };
  if (target.kind == Kind::first_part) {
    auto token = parts_->start(text);
    if (token) {
      finish(message_reply(200, std::move(token).value(), reading_origin));
    } else {
      refuse(token.error());
    }
  } else if (target.kind == Kind::part) {
    auto added = parts_->append(target.token, text);
    if (added) {
      finish(message_reply(200, std::string(), reading_origin));
    } else {
      refuse(added.error());
    }
  } else {
    auto whole = parts_->finish(target.token, text);
    if (!whole) {
      refuse(whole.error());
      return;
    }
    // The joined text is a new string, so the last part's own owner does not keep it alive. The
    // shared string serves as both text and owner: the view stays valid while the message waits or
    // is read on another thread.
    auto held = std::make_shared<std::string>(std::move(whole).value());
    take(caller, *held, held, std::move(finish));
  }
}

}  // namespace kavri::platform
