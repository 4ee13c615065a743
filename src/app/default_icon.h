// The default window icon, drawn in code so that no image file or decoder is needed at start-up.
#pragma once

#include <cstdint>
#include <vector>

namespace kavri::app {

inline constexpr int kIconSize = 32;

// 32 x 32 RGBA, rows from the top, 4096 bytes: a small grey window with a navy caption holding a
// white pixel label, and a white pane with an orange feed symbol, on teal.
std::vector<std::uint8_t> draw_default_icon();

}  // namespace kavri::app
