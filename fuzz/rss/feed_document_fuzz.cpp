// Any bytes through decoding and the feed parsers (JSON Feed, RSS, Atom, RDF), and through the
// clean-up of the bodies a refresh's answer leaves with the host, as text and as parsed bodies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rss/article_text.h"
#include "rss/document_charset.h"
#include "rss/feed_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const url::Url base = *url::Url::parse("https://fuzz.example.com/feed");
  rss::FeedDocument document(base);
  document.body = rss::detect_document_charset(bytes, "");
  document.content_type = size % 2 == 0 ? "application/json" : "application/rss+xml";
  auto result = rss::parse_feed_document(document, std::nullopt, rss::Clock::now());
  (void)rss::clean_article_text(bytes);
  if (!result.ok()) return 0;
  (void)rss::feed_fetch_result_to_json(*result);
  for (rss::FeedItem& item : result->items) item.content = rss::clean_article_text(item.content);
  result->bodies_left_out = true;
  (void)rss::feed_fetch_result_to_json(*result);
  return 0;
}
