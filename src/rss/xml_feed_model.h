// What the feed engine reads of an RSS 0.9x/1.0/2.0, Atom 1.0 or Atom 0.3 tree: the feed's title
// and links, and each entry's identifier, title, links, content, summary, media objects and
// dates. Addresses come out as written, or resolved against the xml:base in force where the
// document declares one (RFC 4287 and XML Base make it part of the address).
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "rss/feed_dates.h"
#include "url/url.h"

namespace kavri::rss {

struct FeedLink {
  std::string href;
  std::optional<std::string> rel;
  std::string type;
};
struct MediaContent {
  std::optional<std::string> url;
  std::string type;
};
struct MediaObject {
  std::vector<std::string> thumbnails;
  std::vector<MediaContent> contents;
};
struct EntryContent {
  std::optional<std::string> body;
  std::string type;
  std::optional<std::string> src;
};
struct FeedEntry {
  // The entry's own identifier as written (a blank one too); for an entry without one, a stable
  // text made from its first link and its title.
  std::string id;
  std::optional<std::string> title;
  std::vector<FeedLink> links;
  std::optional<EntryContent> content;
  std::optional<std::string> summary;
  // Texts of the entry's other sources, after its content and summary in this order: an RSS
  // item's xhtml:body, fullitem and atom:content, any entry's media:description (inside
  // media:group too), an RSS item's itunes:summary, and last the fallback dc:description of an
  // RSS item without a description.
  std::vector<std::string> other_texts;
  std::vector<MediaObject> media;
  std::optional<DateTime> published, updated;
  // The xml:base in force for the entry's texts, when the document declares one.
  std::optional<url::Url> text_base;
};
// Entries are moved as the model grows; a copying move would copy every text of every entry.
static_assert(std::is_nothrow_move_constructible_v<FeedEntry>);
static_assert(std::is_nothrow_move_assignable_v<FeedEntry>);

struct FeedModel {
  std::optional<std::string> title;
  std::vector<FeedLink> links;
  std::vector<FeedEntry> entries;
};

// Whether an element is one of the feed's entries: an item of an RSS channel or an RDF document,
// or an entry of an Atom feed. PARENT is the element's parent, NAME and NS its own local name and
// namespace URI (nullptr when it has none). The parser leaves out of the tree the entries after
// the ones the model reads.
bool is_feed_entry(const xmlNode* parent, const xmlChar* name, const xmlChar* ns);

// The model of the tree under ROOT, with the first 40 entries. DOCUMENT_URL is the base of the
// outermost xml:base; USES_BASE tells whether the document holds any (so that others skip the
// look-ups).
Result<FeedModel> read_feed_model(const xmlNode* root, const url::Url& document_url,
                                  bool uses_base);

}  // namespace kavri::rss
