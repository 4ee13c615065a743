/*
 * Turns a message's text into a command with arguments, and an answer into the text the page
 * receives. Large messages first try a reader that leaves "args" unparsed; when it gives up, the
 * ordinary parser starts again from the beginning and decides alone which error is reported.
 * Replies start with a digit that tells the page how to read the rest: 1 for a value, 0 for an
 * error, 2 for the place of a handed-over answer.
 */
#include "platform/shell/bridge_message.h"

#include <memory>
#include <optional>
#include <utility>

#include "json/deferred_object.h"
#include "json/parse.h"

namespace kavri::platform {
namespace {

// A large message whose "args" is an object keeps that object as its text (deferred_object.h).
// Anything unusual (no "cmd" text, a key given twice, "bytes", a fault) gives nothing, and the
// whole text is parsed as any other message.
std::optional<BridgeMessage> read_large_message(std::string_view text,
                                                const std::shared_ptr<const void>& owner) {
  json::TextReader in(text);
  if (in.skip_white_space() != '{' || !in.enter_nested()) return std::nullopt;
  in.eat();
  std::optional<std::string> command;
  std::optional<json::DeferredObject> arguments;
  bool first = true;
  for (;;) {
    // Negative is a fault, zero the end of the object; otherwise a key follows.
    const int next = in.next_key(first);
    if (next < 0) return std::nullopt;
    if (next == 0) break;
    in.eat();
    std::string_view key;
    if (!in.parse_string_view(key)) return std::nullopt;
    if (key == "cmd") {
      // The optional doubles as the mark that "cmd" was seen, so a second one ends this reading.
      if (command || !in.parse_colon() || in.skip_white_space() != '"') return std::nullopt;
      in.eat();
      if (!in.parse_string(command.emplace())) return std::nullopt;
    } else if (key == "args") {
      if (arguments || !in.parse_colon()) return std::nullopt;
      // The owner goes along because the deferred object still refers to the message's text after
      // this function returns.
      arguments = json::defer_object(in, owner);
      if (!arguments) return std::nullopt;
    } else if (key == "bytes") {
      return std::nullopt;
    } else if (!in.parse_colon() || !in.skip_value_checked()) {
      return std::nullopt;
    }
  }
  in.leave_nested();
  if (!in.end_object() || !in.end_of_text() || !command) return std::nullopt;
  BridgeMessage message;
  message.command = std::move(*command);
  if (arguments) {
    message.arguments = std::move(*arguments);
  } else {
    message.arguments = json::Value::empty_object();
  }
  return message;
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text,
                                           std::shared_ptr<const void> owner) {
  if (text.size() >= kDeferredMessageBytes) {
    if (auto message = read_large_message(text, owner)) return std::move(*message);
  }
  auto parsed = json::parse_value(text);
  if (!parsed) return make_error("bridge message is not JSON: " + parsed.error().message);
  json::Value& root = parsed.value();
  const char* shape = "bridge message must be an object with a text \"cmd\" and an object \"args\"";
  if (!root.is_object()) return make_error(shape);
  json::Value* cmd = root.find("cmd");
  if (cmd == nullptr || !cmd->is_string()) return make_error(shape);
  BridgeMessage message;
  message.command = std::move(cmd->as_string());
  if (const json::Value* bytes = root.find("bytes"); bytes != nullptr) {
    // "bytes" is accepted only as true and only without "args"; {"cmd":"x","bytes":false} gets the
    // shape error.
    if (!bytes->is_bool() || !bytes->as_bool() || root.find("args") != nullptr) {
      return make_error(shape);
    }
    message.arguments = command::BytesPayload{};
    return message;
  }
  json::Value* args = root.find("args");
  // Missing "args" means an empty object, while "args":null is present without being an object and
  // is refused.
  if (args == nullptr) {
    message.arguments = json::Value::empty_object();
  } else if (args->is_object()) {
    message.arguments = std::move(*args);
  } else {
    return make_error(shape);
  }
  return message;
}

std::string reply_text(const command::Answer& answer) {
  if (answer.ok()) {
    std::string out;
    out.reserve(answer.value().size() + 1);
    out += '1';
    out += answer.value();
    return out;
  }
  return "0" + answer.error().message;
}

std::string page_reply(command::Answer answer, AnswerHandover* handover, std::string_view origin) {
  // Errors go inline whatever their length, and so does a value below the limit; one of exactly
  // kHandedOverAnswerBytes is handed over, as a single part.
  if (handover == nullptr || !answer.ok() || answer.value().size() < kHandedOverAnswerBytes) {
    return reply_text(answer);
  }
  const KeptAnswer kept = handover->put(std::move(answer).value());
  // The reply reads "2", origin, path, a space and the part count, so a 3 MiB answer ends in " 3".
  // The page adds "/" and an index to the path for each part.
  std::string reply = "2";
  reply += origin;
  reply += kept.path;
  reply += ' ';
  reply += std::to_string(kept.parts);
  return reply;
}

bool address_on_origin(std::string_view address, std::string_view origin) {
  // An empty origin is a prefix of every address and would let all of them through.
  if (origin.empty() || !address.starts_with(origin)) return false;
  if (address.size() == origin.size()) return true;
  // A matching prefix is not enough: the origin must end where the address goes on to a path,
  // query or fragment, or a longer host name beginning with the same letters would pass.
  char next = address[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace kavri::platform
