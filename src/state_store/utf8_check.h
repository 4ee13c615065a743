// UTF-8 validation of the texts that SQLite hands back.
#pragma once

#include <string_view>

namespace kavri::sqlite {

// True when TEXT is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace kavri::sqlite
