#include "content_blocker/article_web_message.h"

#include "content_blocker/json_records.h"

namespace kavri::content_blocker {

Result<ArticleWebMessage> article_web_message_from_json(std::string_view text) {
  KAVRI_TRY_ASSIGN(json::Value value, json::parse(text));
  KAVRI_TRY_ASSIGN(json::RecordFields fields,
                   json::record_fields(value, "ArticleWebMessage",
                                       {"type", "token", "query", "action"}, 2));
  ArticleWebMessage message;
  for (size_t i = 0; i < 2; ++i) {
    auto read = json::read_text(*fields.values[i]);
    if (!read.ok()) return json::positioned(std::move(read).error(), *fields.values[i]);
    (i == 0 ? message.type : message.token) = std::move(read).value();
  }
  for (size_t i = 2; i < 4; ++i) {
    if (fields.values[i] == nullptr) continue;
    auto read = json::read_optional_text(*fields.values[i]);
    if (!read.ok()) return json::positioned(std::move(read).error(), *fields.values[i]);
    (i == 2 ? message.query : message.action) = std::move(read).value();
  }
  return message;
}

}  // namespace kavri::content_blocker
