// Small text helpers of the media command.
#pragma once

#include <string>
#include <string_view>

namespace kavri::media {

// Removes Unicode White_Space characters (UTF-8 encoded) from both ends.
std::string_view trim_white_space(std::string_view text);

std::string ascii_lower(std::string_view text);

}  // namespace kavri::media
