// The HTML helpers, and the agreement of the fast reader with gumbo wherever it answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rss/document_charset.h"
#include "rss/feed_discovery.h"
#include "rss/html_fast_reader.h"
#include "rss/html_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri;
  const std::string html =
      rss::detect_document_charset(std::string(reinterpret_cast<const char*>(data), size), "");
  if (auto fast = rss::fast_fragment_text(html)) {
    if (*fast != rss::html_fragment_text_by_tree(html)) std::abort();
  }
  const rss::ImageAddressResolver resolve = [](std::string_view v) -> std::optional<std::string> {
    if (v.size() > 2 && v[0] == 'h') return std::string(v);
    return std::nullopt;
  };
  if (rss::html_first_image(html, resolve) != rss::html_first_image_by_tree(html, resolve)) {
    std::abort();
  }
  // The image that the walk for a first text finds is the first image of the texts joined.
  const std::string first = html.substr(0, html.size() / 2);
  std::optional<std::string> walked;
  if (rss::html_to_text_and_image(first, resolve, walked) != rss::html_to_text(first)) std::abort();
  if (walked &&
      walked != rss::html_first_image_by_tree(first + "\n" + html.substr(first.size()), resolve)) {
    std::abort();
  }
  (void)rss::html_to_text(html);
  (void)rss::strip_read_more_suffix(html);
  static const url::Url page = *url::Url::parse("https://fuzz.example.com/blog/post");
  (void)rss::discover_feed_links(html, page);
  (void)rss::discover_site_icon(html, page);
  return 0;
}
