/*
 * Parses CSS hex colours into four 8-bit channels, telling the short and long forms apart by digit
 * count alone and failing on the first character that does not fit.
 */
#include "platform/page_ops/colour.h"

#include <array>
#include <string>

#include "base/hex.h"

namespace kavri::platform {
Result<Rgba> parse_hex_colour(std::string_view text) {
  auto invalid = [&] {
    return make_error("invalid colour `" + std::string(text) + "`: expected #rrggbb or #rrggbbaa");
  };
  if (text.empty() || text.front() != '#') return invalid();
  const std::string_view digits = text.substr(1);
  const std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return invalid();
  const bool short_form = n <= 4;
  // Alpha starts at 255, so the forms without an alpha digit, three or six long, stay opaque.
  std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
  for (std::size_t channel = 0; channel < (short_form ? n : n / 2); ++channel) {
    if (short_form) {
      const int d = hex_digit_value(digits[channel]);
      if (d < 0) return invalid();
      // Multiplying by 17 repeats the digit, as CSS does: `a` is 10, and 10 * 17 = 170 = 0xaa. In
      // the long form `80` gives 8 * 16 + 0 = 128.
      channels[channel] = static_cast<std::uint8_t>(d * 17);
    } else {
      const int high = hex_digit_value(digits[2 * channel]);
      const int low = hex_digit_value(digits[2 * channel + 1]);
      if (high < 0 || low < 0) return invalid();
      channels[channel] = static_cast<std::uint8_t>(high * 16 + low);
    }
  }
  return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace kavri::platform
