// What the page build's files are, judged by their names: the Content-Type each is served with
// and whether it is a script whose hash the policy must name.
#pragma once

#include <string_view>

namespace kavri::app {

// The Content-Type header value for a file name; text kinds carry "; charset=utf-8". Unknown
// extensions are application/octet-stream, which the page never sniffs (nosniff is sent too).
std::string_view page_content_type(std::string_view file_name);

// True for the module and classic scripts of the build (".js", ".mjs").
bool is_script_asset(std::string_view file_name);

}  // namespace kavri::app
