// `ArticleWebMessage`, what the scripts injected into the article browser's pages post to the
// host: a web search for selected text, or a zoom step. The host only reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::content_blocker {

struct ArticleWebMessage {
  std::string type;                   // "search-google" or "zoom" are acted on
  std::string token;                  // the browser's context-menu token
  std::optional<std::string> query;   // for "search-google"
  std::optional<std::string> action;  // for "zoom": "in", "out" or "reset"
};

// Reads the text of one page message (object form, or an array of type, token and optionally
// query and action).
Result<ArticleWebMessage> article_web_message_from_json(std::string_view text);

}  // namespace kavri::content_blocker
