#include "platform/shell/bridge_message.h"

#include "json/parse.h"

namespace kavri::platform {

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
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
    if (!bytes->is_bool() || !bytes->as_bool() || root.find("args") != nullptr) {
      return make_error(shape);
    }
    message.arguments = command::BytesPayload{};
    return message;
  }
  json::Value* args = root.find("args");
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

bool address_on_origin(std::string_view address, std::string_view origin) {
  if (origin.empty() || !address.starts_with(origin)) return false;
  if (address.size() == origin.size()) return true;
  char next = address[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace kavri::platform
