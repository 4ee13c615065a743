/*
 * Describes ArticleWebMessage to the generic JSON record reader with one field table, then parses
 * a page message through it. Table order matches the array form: type, token, query, action.
 */
#include "content_blocker/article_web_message.h"

#include "json/json.h"

namespace kavri::json {

template <>
struct RecordTraits<content_blocker::ArticleWebMessage> {
  static const RecordDescriptor<content_blocker::ArticleWebMessage>& descriptor() {
    using content_blocker::ArticleWebMessage;
    // A function-local static, built once on first use even when threads race; query and action
    // are marked as defaulted, so a message may leave them out.
    static const RecordDescriptor<ArticleWebMessage> d(
        "ArticleWebMessage",
        {
            field<&ArticleWebMessage::type, kind::Text>("type"),
            field<&ArticleWebMessage::token, kind::Text>("token"),
            field<&ArticleWebMessage::query, kind::OptionalText>("query", Presence::kDefaulted),
            field<&ArticleWebMessage::action, kind::OptionalText>("action", Presence::kDefaulted),
        });
    return d;
  }
};

}  // namespace kavri::json

namespace kavri::content_blocker {

Result<ArticleWebMessage> article_web_message_from_json(std::string_view text) {
  return json::record_from_text<ArticleWebMessage>(text);
}

}  // namespace kavri::content_blocker
