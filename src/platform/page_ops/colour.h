// The background colours the page sets on its window and web view, written as CSS hex colours.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kavri::platform {

struct Rgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// "#rrggbb" or "#rrggbbaa", and the short forms "#rgb" and "#rgba" that stylesheets use; hex
// digits in either case. Anything else fails with a text naming the value.
Result<Rgba> parse_hex_colour(std::string_view text);

}  // namespace kavri::platform
