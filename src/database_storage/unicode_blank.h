// Whether a text is empty or made only of Unicode White_Space characters.
#pragma once

#include <string_view>

namespace kavri::storage {

bool is_blank_text(std::string_view utf8);

}  // namespace kavri::storage
