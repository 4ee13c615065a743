// The arguments of one invocation as its handler decodes them, key by key in the order of the
// command table. Each key is decoded once, so its texts move out of the parsed object instead of
// being copied (a full library is one argument). Raw bytes in place of the object fail the first
// key decoded; a command without keys never looks.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "command/invocation.h"
#include "json/arguments.h"

namespace kavri::app {

// The invocation types of the bridge, named in the application as its handlers name them.
using command::Answer;
using command::BytesPayload;
using command::Invocation;
using command::Responder;

std::string bytes_payload_reason(std::string_view command, std::string_view key);

class CommandArguments {
 public:
  CommandArguments(std::string_view command, command::Arguments& arguments)
      : command_(command), arguments_(arguments) {}

  template <typename K>
  Result<typename K::Type> take(std::string_view key) {
    if (const auto* deferred = std::get_if<json::DeferredObject>(&arguments_)) {
      return json::decode_deferred_argument<K>(*deferred, command_, key);
    }
    auto* object = std::get_if<json::Value>(&arguments_);
    if (object == nullptr) {
      return make_error(json::invalid_args(key, command_, bytes_payload_reason(command_, key)));
    }
    return json::decode_argument<K>(std::move(*object), command_, key);
  }

 private:
  std::string_view command_;
  command::Arguments& arguments_;
};

}  // namespace kavri::app
