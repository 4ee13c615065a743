/*
 * Turns the JSON text posted by an article page into at most one action for the host, and writes
 * the external-link payload. A message passes the size limit, the parser and the token comparison
 * before its type is looked at. A search query is then cleaned and form-encoded into an address,
 * while a zoom step is passed on as its own word.
 */
#include "content_blocker/article_page_messages.h"

#include "base/unicode_text.h"
#include "base/utf8.h"
#include "content_blocker/article_web_message.h"
#include "json/writer.h"
#include "url/percent_encode.h"

namespace kavri::content_blocker {

std::string clean_search_query(std::string_view query) {
  std::string cleaned;
  bool pending_space = false;
  std::size_t index = 0;
  while (index < query.size()) {
    std::size_t start = index;
    char32_t c = next_utf8_scalar(query, &index);
    if (is_unicode_white_space(c)) {
      // White space is only remembered here and written before the next visible character, so
      // neither end gets a space: " a \t b " becomes "a b".
      pending_space = !cleaned.empty();
      continue;
    }
    if (pending_space) cleaned += ' ';
    pending_space = false;
    cleaned.append(query.substr(start, index - start));
  }
  return std::string(utf8_prefix(cleaned, kMaxSearchQueryScalars));
}

std::string web_search_address(std::string_view query) {
  std::string address(kWebSearchAddress);
  address += "?q=";
  url::append_form_urlencoded(address, query);
  return address;
}

std::optional<PageMessageAction> read_article_page_message(std::string_view text,
                                                           std::string_view token) {
  if (text.size() > kMaxPageMessageBytes) return std::nullopt;
  auto message = article_web_message_from_json(text);
  if (!message.ok() || message->token != token) return std::nullopt;
  if (message->type == "search-google") {
    std::string query = clean_search_query(message->query.value_or(""));
    // A missing query and one of white space alone both end up empty here, and no search is
    // opened.
    if (query.empty()) return std::nullopt;
    return PageMessageAction{PageMessageAction::Kind::kSearch, web_search_address(query)};
  }
  if (message->type == "zoom" && message->action &&
      (*message->action == "in" || *message->action == "out" || *message->action == "reset")) {
    return PageMessageAction{PageMessageAction::Kind::kZoom, *message->action};
  }
  return std::nullopt;
}

std::string article_external_url_json(std::string_view url, bool same_site, std::string_view kind) {
  std::string out = "{\"url\":";
  json::append_string(out, url);
  out += same_site ? ",\"sameSite\":true,\"kind\":" : ",\"sameSite\":false,\"kind\":";
  json::append_string(out, kind);
  out += '}';
  return out;
}

}  // namespace kavri::content_blocker
