/*
 * Ties the JSON Feed structs to the member names of the JSON text. Each struct has one descriptor
 * listing its fields, and the descriptors nest: the feed's refers to items and the item's to
 * attachments through kind::Record. json_feed_from_json only starts the shared record reader with
 * JsonFeed as the outermost type.
 */
#include "rss/json_feed.h"

#include "json/json.h"

namespace kavri::json {

using rss::JsonFeed;
using rss::JsonFeedAttachment;
using rss::JsonFeedItem;

// The descriptor is a function-local static: it is built on the first call, safely also when
// threads race for it, and the returned reference stays valid afterwards.
const RecordDescriptor<JsonFeedAttachment>& RecordTraits<JsonFeedAttachment>::descriptor() {
  static const RecordDescriptor<JsonFeedAttachment> d(
      "JsonFeedAttachment",
      {
          field<&JsonFeedAttachment::url, kind::OptionalText>("url", Presence::kOptional),
          field<&JsonFeedAttachment::mime_type, kind::OptionalText>("mime_type",
                                                                    Presence::kOptional),
      });
  return d;
}

// Each text member is a std::optional in the struct and optional here, while the attachment list
// is a plain vector and is marked as defaulted. A new member needs an entry here as well as in the
// struct, and the two have to agree in kind.
const RecordDescriptor<JsonFeedItem>& RecordTraits<JsonFeedItem>::descriptor() {
  static const RecordDescriptor<JsonFeedItem> d(
      "JsonFeedItem",
      {
          field<&JsonFeedItem::id, kind::OptionalText>("id", Presence::kOptional),
          field<&JsonFeedItem::url, kind::OptionalText>("url", Presence::kOptional),
          field<&JsonFeedItem::external_url, kind::OptionalText>("external_url",
                                                                 Presence::kOptional),
          field<&JsonFeedItem::title, kind::OptionalText>("title", Presence::kOptional),
          field<&JsonFeedItem::content_html, kind::OptionalText>("content_html",
                                                                 Presence::kOptional),
          field<&JsonFeedItem::content_text, kind::OptionalText>("content_text",
                                                                 Presence::kOptional),
          field<&JsonFeedItem::summary, kind::OptionalText>("summary", Presence::kOptional),
          field<&JsonFeedItem::image, kind::OptionalText>("image", Presence::kOptional),
          field<&JsonFeedItem::banner_image, kind::OptionalText>("banner_image",
                                                                 Presence::kOptional),
          field<&JsonFeedItem::date_published, kind::OptionalText>("date_published",
                                                                   Presence::kOptional),
          field<&JsonFeedItem::date_modified, kind::OptionalText>("date_modified",
                                                                  Presence::kOptional),
          field<&JsonFeedItem::attachments, kind::List<kind::Record<JsonFeedAttachment>>>(
              "attachments", Presence::kDefaulted),
      });
  return d;
}

// The version is the one field without a presence argument, matching its plain std::string in the
// struct. The string literals are the names in the JSON, so renaming a C++ member must leave them
// as they are.
const RecordDescriptor<JsonFeed>& RecordTraits<JsonFeed>::descriptor() {
  static const RecordDescriptor<JsonFeed> d(
      "JsonFeed",
      {
          field<&JsonFeed::version, kind::Text>("version"),
          field<&JsonFeed::title, kind::OptionalText>("title", Presence::kOptional),
          field<&JsonFeed::home_page_url, kind::OptionalText>("home_page_url", Presence::kOptional),
          field<&JsonFeed::favicon, kind::OptionalText>("favicon", Presence::kOptional),
          field<&JsonFeed::icon, kind::OptionalText>("icon", Presence::kOptional),
          field<&JsonFeed::items, kind::List<kind::Record<JsonFeedItem>>>("items",
                                                                          Presence::kDefaulted),
      });
  return d;
}

}  // namespace kavri::json

namespace kavri::rss {

// A failure comes back in the Result.
Result<JsonFeed> json_feed_from_json(std::string_view text) {
  return json::record_from_text<JsonFeed>(text);
}

}  // namespace kavri::rss
