// Any bytes through decoding and the feed parsers (JSON Feed, RSS, Atom, RDF).
#include <cstddef>
#include <cstdint>
#include <string>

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
  if (result.ok()) (void)rss::feed_fetch_result_to_json(*result);
  return 0;
}
