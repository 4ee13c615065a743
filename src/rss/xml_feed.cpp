// RSS, Atom and RDF documents to a FeedFetchResult: the text steps before parsing, libxml2's
// parse, the model of the tree, and the normalisation of the first 40 entries into items.
#include <libxml/tree.h>

#include "rss/feed_document.h"
#include "rss/html_text.h"
#include "rss/unicode_text.h"
#include "rss/xml_document.h"
#include "rss/xml_feed_model.h"
#include "rss/xml_feed_source.h"
#include "url/public_address.h"

namespace kavri::rss {
namespace {

constexpr std::string_view kParseFailed = "Не удалось разобрать RSS или Atom: ";
constexpr std::string_view kImageExtensions[] = {".avif", ".gif", ".jpg", ".jpeg", ".png", ".webp"};

bool is_image_path(std::string_view path) {
  // Extensions are compared in lower case, so a path ending in ".JPG" matches. The size test must
  // stay ahead of the subtraction, which would wrap around for a path shorter than the extension.
  const std::string lower = to_lower_full(path);
  for (auto ext : kImageExtensions) {
    if (lower.size() >= ext.size() &&
        lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
      return true;
    }
  }
  return false;
}

bool is_image_address(std::string_view address, const url::Url& base) {
  // The pathname is tested instead of the raw address so that a query cannot hide the extension:
  // "photo.PNG?w=300" still counts. An address that does not parse counts as no image.
  auto resolved = url::Url::parse(address, &base);
  return resolved && is_image_path(resolved->pathname());
}

// The first link whose relation is absent or "alternate", else the first link.
const FeedLink* preferred_link(const std::vector<FeedLink>& links) {
  // The result points into LINKS, so it must not outlive the feed or entry that owns them.
  for (const auto& link : links) {
    if (!link.rel || *link.rel == "alternate") return &link;
  }
  return links.empty() ? nullptr : &links.front();
}

// The tree is freed on return, so the model has to own copies of whatever it keeps. The parser is
// given the same entry test and the same bound that the model's reader applies.
Result<FeedModel> read_document(const FeedSource& source, const url::Url& final_url) {
  auto doc = parse_feed_xml(source.text(), KeptEntries{is_feed_entry, kMaxItems});
  if (!doc) return make_error(std::string(kParseFailed) + doc.error().message);
  const xmlNode* root = xmlDocGetRootElement(doc->get());
  if (root == nullptr) return make_error(std::string(kParseFailed) + "no root element");
  // When the text never mentions xml:base, the reader can skip a walk up the ancestors for every
  // address. A hit in ordinary text merely turns those walks on.
  const bool uses_base = source.text().find("xml:base") != std::string_view::npos;
  auto model = read_feed_model(root, final_url, uses_base);
  if (!model) return make_error(std::string(kParseFailed) + model.error().message);
  return model;
}

std::string feed_title(const FeedModel& feed, const url::Url& final_url) {
  std::string title = feed.title ? html_to_text(*feed.title) : std::string();
  // The test is on the converted text, so a title that reduces to nothing as plain text falls back
  // just like a missing one: first to the host name, then to a fixed label.
  if (title.empty()) title = std::string(final_url.hostname());
  if (title.empty()) title = "RSS-источник";
  return title;
}

url::Url site_url(const FeedModel& feed, const url::Url& final_url,
                  const url::AddressPolicy& policy) {
  const FeedLink* link = preferred_link(feed.links);
  // A feed that names no link gets the origin of its own address, while a link that still does not
  // parse after resolving gives the feed's full address.
  if (link == nullptr) return origin_url(final_url);
  auto parsed = url::Url::parse(resolve_link_or_base(final_url, link->href, policy));
  return parsed ? std::move(parsed).value() : final_url;
}

// The texts an entry's content and excerpt are chosen from, in order.
std::vector<std::string_view> text_parts(const FeedEntry& entry,
                                         const std::vector<std::string>* extension_texts) {
  // The views borrow from ENTRY and EXTENSION_TEXTS, which must both outlive the result. Order
  // matters to the caller: the first part is the one searched for an image during conversion, and
  // a later part wins a tie in length.
  std::vector<std::string_view> parts;
  if (entry.content && entry.content->body) parts.push_back(*entry.content->body);
  if (entry.summary) parts.push_back(*entry.summary);
  for (const auto& t : entry.other_texts) parts.push_back(t);
  if (extension_texts != nullptr) {
    for (const auto& t : *extension_texts) parts.push_back(t);
  }
  return parts;
}

std::optional<std::string> media_image(const FeedEntry& entry, const url::Url& base,
                                       const url::AddressPolicy& policy) {
  // Within one media object the thumbnails are tried before the contents. An address that
  // resolve_public_url turns down does not end the search; the next candidate is tried.
  for (const auto& object : entry.media) {
    for (const auto& thumb : object.thumbnails) {
      if (auto image = resolve_public_url(&base, thumb, policy)) return image;
    }
    for (const auto& content : object.contents) {
      if (!content.url) continue;
      // Either sign is enough: a type starting with "image/", or a path with an image extension. A
      // content without a type is therefore still found by its extension.
      if (content.type.rfind("image/", 0) != 0 && !is_image_address(*content.url, base)) continue;
      if (auto image = resolve_public_url(&base, *content.url, policy)) return image;
    }
  }
  return std::nullopt;
}

// The entry's image from its media, content and links, before any image in its texts.
std::optional<std::string> declared_image(const FeedEntry& entry, const url::Url& link_url,
                                          const url::AddressPolicy& policy) {
  if (auto image = media_image(entry, link_url, policy)) return image;
  if (entry.content && entry.content->src && entry.content->type.rfind("image/", 0) == 0) {
    if (auto image = resolve_public_url(&link_url, *entry.content->src, policy)) return image;
  }
  for (const auto& l : entry.links) {
    // A link typed as an image qualifies whatever its relation. One without such a type must be an
    // enclosure with an image extension, so that an ordinary link to a picture is not taken for
    // the entry's image.
    const bool candidate = l.type.rfind("image/", 0) == 0 ||
                           (l.rel && *l.rel == "enclosure" && is_image_address(l.href, link_url));
    if (!candidate) continue;
    if (auto image = resolve_public_url(&link_url, l.href, policy)) return image;
  }
  return std::nullopt;
}

// The longest candidate text; the later part wins a tie. A text of B bytes holds between B / 4
// and B scalars, which settles most comparisons without counting.
std::optional<std::string> chosen_text(std::vector<std::string> texts) {
  std::optional<std::string> chosen;
  std::optional<std::size_t> chosen_length;
  for (auto& text : texts) {
    std::string candidate = strip_read_more_suffix(text);
    if (candidate.empty()) continue;
    bool wins = !chosen;
    std::optional<std::size_t> length;
    if (!wins) {
      const std::size_t bytes = candidate.size();
      const std::size_t chosen_bytes = chosen->size();
      // The candidate has at least a quarter of its bytes in scalars, and the chosen text at most
      // all of its bytes. With 400 bytes against 100, the candidate has 100 scalars or more and
      // wins uncounted.
      if ((bytes + 3) / 4 >= chosen_bytes) {
        wins = true;
      } else if (bytes >= (chosen_bytes + 3) / 4) {
        // Counting is needed only in the range left over. Against a chosen text of 400 bytes,
        // which has at least 100 scalars, a candidate of 99 bytes loses without it; one of 100 to
        // 396 bytes is counted.
        if (!chosen_length) chosen_length = count_scalars(*chosen);
        length = count_scalars(candidate);
        wins = *length >= *chosen_length;
      }
    }
    if (wins) {
      chosen = std::move(candidate);
      // LENGTH is empty when the win was settled by bytes alone. Copying that emptiness discards
      // the previous text's count, so the next close comparison counts the new text.
      chosen_length = length;
    }
  }
  return chosen;
}

FeedItem entry_item(const FeedEntry& entry, std::size_t index,
                    const std::vector<std::string>* extension_texts, const url::Url& site,
                    Clock::time_point now, const url::AddressPolicy& policy) {
  FeedItem item;
  const std::string title_text = entry.title ? html_to_text(*entry.title) : std::string();
  item.title = item_title(title_text);
  const FeedLink* link = preferred_link(entry.links);
  const std::string link_text = link ? resolve_link_or_base(site, link->href, policy) : site.href();
  auto link_parsed = url::Url::parse(link_text);
  // The entry's link is the base for its images, so an address that does not parse is replaced by
  // the site here. The item's url below still keeps LINK_TEXT itself.
  const url::Url link_url = link_parsed ? std::move(link_parsed).value() : site;

  const std::vector<std::string_view> parts = text_parts(entry, extension_texts);
  std::optional<std::string> image = declared_image(entry, link_url, policy);
  // Images in the texts resolve against the xml:base of the texts, where one is declared. The
  // first image of the texts is looked for in the walk over the first one's text; only when that
  // walk cannot tell it are the texts read again for it, joined.
  const url::Url& text_base = entry.text_base ? *entry.text_base : link_url;
  const ImageAddressResolver resolve_in_texts = [&](std::string_view v) {
    return resolve_public_url(&text_base, v, policy);
  };
  const bool image_wanted = !image && !parts.empty();
  std::vector<std::string> texts;
  texts.reserve(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    // Only the first part is searched for an image while it is converted, and only when no
    // declared image was found. The output stays parallel to PARTS.
    texts.push_back(p == 0 && image_wanted
                        ? html_to_text_and_image(parts[0], resolve_in_texts, image)
                        : html_to_text(parts[p]));
  }
  if (image_wanted && !image) {
    std::string joined;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (p > 0) joined.push_back('\n');
      joined += parts[p];
    }
    image = html_first_image(joined, resolve_in_texts);
  }
  item.image_url = image.value_or("");
  set_item_text(item, chosen_text(std::move(texts)));
  const std::optional<DateTime>& when = entry.published ? entry.published : entry.updated;
  item.published_at = format_rfc3339(when ? *when : date_time_from(now), false);
  const std::string full_title = title_text.empty() ? std::string(kUntitledItem) : title_text;
  // The identifier is built from the full title, with the placeholder standing in for an empty
  // one, and not from item.title, which has been through item_title.
  item.id = item_identifier(entry.id, full_title, link_text, index);
  item.url = link_text;
  return item;
}

}  // namespace

Result<FeedFetchResult> parse_xml_feed(const FeedDocument& document,
                                       const std::optional<url::Url>& page_icon,
                                       Clock::time_point now) {
  const FeedSource source = prepare_feed_source(document.body);
  KAVRI_TRY_ASSIGN(const FeedModel feed, read_document(source, document.final_url));
  const url::AddressPolicy& policy = *document.policy;
  // The site is settled before the entries because each entry's link resolves against it, and an
  // entry without a link takes its address.
  const url::Url site = site_url(feed, document.final_url, policy);

  FeedFetchResult result;
  const std::size_t count = std::min(feed.entries.size(), kMaxItems);
  for (std::size_t i = 0; i < count; ++i) {
    // Block texts are matched to entries by position alone, so both lists must follow the same
    // order. An entry past the end of the list simply has no extra texts.
    const auto* texts = i < source.block_texts.size() ? &source.block_texts[i] : nullptr;
    result.items.push_back(entry_item(feed.entries[i], i, texts, site, now, policy));
  }
  if (result.items.empty()) return make_error("RSS найден, но в нём нет доступных публикаций.");
  result.title = feed_title(feed, document.final_url);
  result.feed_url = document.final_url.href();
  result.site_url = site.href();
  result.favicon_url = page_icon ? page_icon->href() : site_icon_fallback(site, policy);
  result.etag = document.etag;
  result.last_modified = document.last_modified;
  return result;
}

}  // namespace kavri::rss
