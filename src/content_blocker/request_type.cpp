#include "content_blocker/request_type.h"

namespace kavri::content_blocker {

std::optional<RequestType> request_type_from_name(std::string_view name) {
  struct Entry {
    std::string_view name;
    RequestType type;
  };
  static constexpr Entry kNames[] = {
      {"document", RequestType::kDocument},
      {"subdocument", RequestType::kSubdocument},
      {"stylesheet", RequestType::kStylesheet},
      {"image", RequestType::kImage},
      {"media", RequestType::kMedia},
      {"font", RequestType::kFont},
      {"script", RequestType::kScript},
      {"xhr", RequestType::kXhr},
      {"fetch", RequestType::kFetch},
      {"websocket", RequestType::kWebsocket},
      {"ping", RequestType::kPing},
      {"object", RequestType::kObject},
      {"other", RequestType::kOther},
      {"popup", RequestType::kPopup},
  };
  for (const Entry& entry : kNames) {
    if (entry.name == name) return entry.type;
  }
  return std::nullopt;
}

}  // namespace kavri::content_blocker
