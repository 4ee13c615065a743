// What the opener may hand to the system. The page's link-click script and its own calls only
// ask for web, mail and phone addresses, but the host checks again: a page that was tricked into
// asking for a file: or custom-scheme address must not get it launched.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::platform {

// The address to launch: TEXT parsed as a URL and written back in its normalised form, when its
// scheme is http, https, mailto or tel. Anything else fails with "Not allowed to open url TEXT".
Result<std::string> checked_opener_address(std::string_view text);

// The file to show in its folder: an absolute path of an existing file or folder, returned as
// given. A relative, empty or missing path fails with a text naming it.
Result<std::string> checked_reveal_path(std::string_view text);

}  // namespace kavri::platform
