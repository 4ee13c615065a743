// Small text helpers of the media command.
#pragma once

#include <string>
#include <string_view>

namespace kavri::media {

// Header names and media types compare without regard to ASCII case.
std::string ascii_lower(std::string_view text);

}  // namespace kavri::media
