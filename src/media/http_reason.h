// The standard reason phrases of HTTP status codes, for messages that quote a server's answer.
#pragma once

#include <string_view>

namespace kavri::media {

// "Not Found" for 404; "<unknown status code>" for a code without a registered phrase.
std::string_view http_reason_phrase(int status);

}  // namespace kavri::media
