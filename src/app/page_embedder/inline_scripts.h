// The inline scripts of an HTML page, whose hashes the page's policy must name for them to run.
// A plain scan of the page build's own output, not a general HTML parser: a `script` start tag
// without a `src` attribute, and its text up to the next end tag.
#pragma once

#include <string_view>
#include <vector>

namespace kavri::app {

std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace kavri::app
