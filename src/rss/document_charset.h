// Turns fetched bytes into text. Only UTF-8 and Windows-1251 are known: the label comes from the
// Content-Type charset or the body's XML encoding declaration, and every other label reads as
// UTF-8. Our own decoder, because the exact replacement and label rules matter here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri::rss {

// The label after `key=` at the first occurrence of `key` (ASCII case ignored), lower-cased.
std::optional<std::string> find_charset_label(std::string_view text, std::string_view key);

std::string decode_windows_1251(std::string_view bytes);

// `content_type` is the Content-Type header in lower case, empty when absent. The body is taken
// over: a well-formed UTF-8 body becomes the text without a copy.
std::string detect_document_charset(std::string body, std::string_view content_type);

}  // namespace kavri::rss
