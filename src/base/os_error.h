// The cause text of a failed system call, as file messages show it: "system text (os error N)".
#pragma once

#include <string>

namespace kavri {

std::string os_error_text(int error_number);

}  // namespace kavri
