// The addresses under which the page reaches stored images: the custom scheme kavri-media, a
// slash and the image's key. WebKitGTK serves a custom scheme under its own name, so the page
// loads kavri-media://localhost/<key> (the host is there only to make the address hierarchical;
// the scheme handler reads the path).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::media {

inline constexpr std::string_view kMediaScheme = "kavri-media";
inline constexpr std::string_view kMediaAddressPrefix = "kavri-media://localhost";

// Sixteen lower-case hexadecimal digits, zero-padded.
std::string format_media_key(std::uint64_t number);

// kMediaAddressPrefix, "/" and the key.
std::string media_address(std::string_view key);

}  // namespace kavri::media
