// The kinds of request the filter engine tells apart, and their names as rules and callers write
// them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavri::content_blocker {

enum class RequestType : uint8_t {
  kDocument,
  kSubdocument,
  kStylesheet,
  kImage,
  kMedia,
  kFont,
  kScript,
  kXhr,
  kFetch,
  kWebsocket,
  kPing,
  kObject,
  kOther,
  kPopup,
};

using TypeMask = uint16_t;

constexpr TypeMask type_bit(RequestType type) {
  return static_cast<TypeMask>(1u << static_cast<unsigned>(type));
}

// Every type a rule without type options applies to: all but pop-ups, which KAVRI never opens.
constexpr TypeMask kDefaultTypes =
    static_cast<TypeMask>(((1u << (static_cast<unsigned>(RequestType::kPopup) + 1)) - 1) &
                          ~type_bit(RequestType::kPopup));
constexpr TypeMask kAllTypes = kDefaultTypes | type_bit(RequestType::kPopup);

// The request types of the article browser: document, stylesheet, image, media, font, script,
// xhr, fetch, websocket, ping, other; also subdocument, object and popup.
std::optional<RequestType> request_type_from_name(std::string_view name);

}  // namespace kavri::content_blocker
