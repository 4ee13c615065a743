// JSON Feed documents (versions 1 and 1.1) as records read straight from the text by the shared
// record framework: no value tree is built on the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/record.h"

namespace kavri::rss {

struct JsonFeedAttachment {
  std::optional<std::string> url, mime_type;
};

struct JsonFeedItem {
  std::optional<std::string> id, url, external_url, title, content_html, content_text, summary,
      image, banner_image, date_published, date_modified;
  std::vector<JsonFeedAttachment> attachments;
};

struct JsonFeed {
  std::string version;
  std::optional<std::string> title, home_page_url, favicon, icon;
  std::vector<JsonFeedItem> items;
};

// The whole document or the reader's error (its message ends with the line and column).
Result<JsonFeed> json_feed_from_json(std::string_view text);

}  // namespace kavri::rss

namespace kavri::json {

template <>
struct RecordTraits<rss::JsonFeedAttachment> {
  static const RecordDescriptor<rss::JsonFeedAttachment>& descriptor();
};
template <>
struct RecordTraits<rss::JsonFeedItem> {
  static const RecordDescriptor<rss::JsonFeedItem>& descriptor();
};
template <>
struct RecordTraits<rss::JsonFeed> {
  static const RecordDescriptor<rss::JsonFeed>& descriptor();
};

}  // namespace kavri::json
