/*
 * Turns the libxml2 tree of an RSS, RDF or Atom document into a FeedModel. The root element's name
 * and namespace choose the dialect; its channel and entry elements are then walked child by child,
 * and their text is copied out or written back as HTML. Addresses are resolved against xml:base
 * where one is declared and otherwise left as written for the caller to resolve. The reader
 * collects fallback values during a walk and applies them afterwards, because children may come in
 * any order. The entry test is exported so that the parser building the tree and the reader
 * walking it apply one rule.
 */
#include "rss/xml_feed_model.h"

#include <openssl/evp.h>

#include <cstring>

#include "rss/feed_result.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

// Namespaces are compared as whole strings and prefixes are never looked at, so a feed may bind
// any prefix it likes. A URI that differs by one character is another namespace.
constexpr const char* kAtomNs = "http://www.w3.org/2005/Atom";
constexpr const char* kAtom03Ns = "http://purl.org/atom/ns#";
constexpr const char* kContentNs = "http://purl.org/rss/1.0/modules/content/";
constexpr const char* kMediaNs = "http://search.yahoo.com/mrss/";
constexpr const char* kDcNs = "http://purl.org/dc/elements/1.1/";
constexpr const char* kDcTermsNs = "http://purl.org/dc/terms/";
constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kXhtmlNs = "http://www.w3.org/1999/xhtml";
constexpr const char* kItunesNs = "http://www.itunes.com/dtds/podcast-1.0.dtd";

// The view points into the tree and is valid only as long as the document. The name is the local
// one, without a prefix, so callers must check the namespace separately where it matters.
std::string_view name_of(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }
const char* ns_of(const xmlNode* n) {
  return n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : nullptr;
}
bool in_ns(const xmlNode* n, const char* ns) {
  const char* h = ns_of(n);
  return h != nullptr && std::strcmp(h, ns) == 0;
}
// The plain elements of RSS: no namespace, or the RSS 0.90 / 1.0 / Userland namespaces.
bool is_core_ns(const char* h) {
  return h == nullptr || std::strcmp(h, "http://purl.org/rss/1.0/") == 0 ||
         std::strcmp(h, "http://my.netscape.com/rdf/simple/0.9/") == 0 ||
         std::strcmp(h, "http://backend.userland.com/rss2") == 0;
}
bool is_core(const xmlNode* n) { return is_core_ns(ns_of(n)); }
// An element without a namespace passes as Atom as well as core RSS, so what it means depends on
// which reader is looking at it.
bool is_atom_ns(const char* h) { return h == nullptr || std::strcmp(h, kAtomNs) == 0; }
bool is_atom(const xmlNode* n) { return is_atom_ns(ns_of(n)); }
// The top element's parent is the document node, not null, hence the test on the node type.
bool is_root(const xmlNode* n) {
  return n->parent == nullptr || n->parent->type != XML_ELEMENT_NODE;
}
bool is_rdf_root(const xmlNode* root) {
  return name_of(root) == "RDF" && (in_ns(root, kRdfNs) || ns_of(root) == nullptr);
}

bool is_entry(const xmlNode* parent, const xmlNode* child) {
  return is_feed_entry(parent, child->name, child->ns ? child->ns->href : nullptr);
}

std::string text_of(const xmlNode* n) {
  // The common case, one text child, is copied once instead of through libxml2's buffer.
  const xmlNode* only = n->children;
  if (only != nullptr && only->next == nullptr && only->content != nullptr &&
      (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
    return std::string(reinterpret_cast<const char*>(only->content));
  }
  // This gathers the text of all descendants, so a title holding "A" and then a nested "B" reads
  // as both joined, with the tags lost. The buffer belongs to the caller and must go back through
  // xmlFree.
  xmlChar* content = xmlNodeGetContent(n);
  if (content == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return out;
}

std::optional<std::string> attribute(const xmlNode* n, const char* name) {
  // xmlGetProp matches the local name whatever the attribute's namespace, which is how asking for
  // "about" finds rdf:about. An empty attribute gives an empty string, distinct from nullopt for a
  // missing one.
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

template <typename Visit>
void for_each_child_element(const xmlNode* parent, Visit&& visit) {
  // Children are visited in document order, and the walk cannot be stopped early: a return inside
  // VISIT skips only that one child.
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) visit(c);
  }
}

// ---- Markup inside a construct, written back as HTML: local names only, so that an XHTML
// body written with a prefix ("xhtml:img") still reads as HTML elements.

bool is_void_element(std::string_view name) {
  for (const char* v : {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                        "source", "track", "wbr"}) {
    if (name == v) return true;
  }
  return false;
}

void append_escaped(std::string_view text, bool attribute_value, std::string& out) {
  // The parser has already resolved character references, so "&lt;" is held in the tree as "<". It
  // must be escaped again, or the later HTML reading would take such text for a tag.
  for (char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"' && attribute_value) {
      out += "&quot;";
    } else {
      out.push_back(c);
    }
  }
}

// The depth limit bounds the recursion. Elements nested 256 deep are written; anything deeper is
// left out with its whole subtree, while text directly inside the last written level is kept.
void append_markup(const xmlNode* node, std::string& out, int depth) {
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content != nullptr)
        append_escaped(reinterpret_cast<const char*>(c->content), false, out);
    } else if (c->type == XML_ELEMENT_NODE && depth < 256) {
      const std::string_view name = name_of(c);
      out += '<';
      out += name;
      for (const xmlAttr* a = c->properties; a != nullptr; a = a->next) {
        // The value is a fresh copy with entities substituted, and it can be null for an empty
        // attribute. The attribute is then still written, as an empty pair of quotes.
        xmlChar* value = xmlNodeListGetString(c->doc, a->children, 1);
        out += ' ';
        out += reinterpret_cast<const char*>(a->name);
        out += "=\"";
        if (value != nullptr) append_escaped(reinterpret_cast<const char*>(value), true, out);
        out += '"';
        xmlFree(value);
      }
      out += '>';
      // A void element gets no end tag, and leaving here also drops any children the XML gave it,
      // since HTML has no place for them.
      if (is_void_element(name)) continue;
      append_markup(c, out, depth + 1);
      out += "</";
      out += name;
      out += '>';
    }
  }
}

// RFC 4287's xhtml construct: the markup inside its one div (the div itself is not content).
std::string xhtml_markup(const xmlNode* construct) {
  const xmlNode* holder = construct;
  for_each_child_element(construct, [&](const xmlNode* c) {
    // HOLDER still being the construct means no div was found yet, so the first div wins. Without
    // any div the whole construct is written.
    if (holder == construct && name_of(c) == "div") holder = c;
  });
  std::string out;
  append_markup(holder, out, 0);
  return out;
}

std::string inner_markup(const xmlNode* construct) {
  std::string out;
  append_markup(construct, out, 0);
  return out;
}

// ---- Base64 bodies.

bool is_text_bytes(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t before = i;
    const char32_t c = next_scalar(bytes, i);
    // A U+FFFD from the decoder counts as text only when the bytes at that position really spell
    // it; otherwise it stands for malformed UTF-8 and the body is binary.
    if (c == 0xFFFD && bytes.compare(before, 3, "\xEF\xBF\xBD") != 0) return false;
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// The text a base64 body encodes, or nothing when it is not base64 or not text (an image or
// another binary body has nothing to show as text).
std::optional<std::string> decoded_base64_text(std::string_view encoded) {
  std::string compact;
  for (char c : encoded) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact.push_back(c);
  }
  // Base64 comes in groups of four once white space is gone. Refusing anything else also
  // guarantees that the index of the last but one character below is in range.
  if (compact.empty() || compact.size() % 4 != 0) return std::nullopt;
  std::string out(compact.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(compact.data()),
                                static_cast<int>(compact.size()));
  if (n < 0) return std::nullopt;
  std::size_t length = static_cast<std::size_t>(n);
  // EVP_DecodeBlock counts padding as decoded zero bytes. For "SGk=" it returns 3, and one "="
  // brings that down to the 2 bytes of "Hi"; "SA==" goes from 3 to 1. Left in, the zeros would
  // make is_text_bytes refuse the body.
  if (compact.back() == '=') --length;
  if (compact[compact.size() - 2] == '=') --length;
  out.resize(length);
  if (!is_text_bytes(out)) return std::nullopt;
  return out;
}

std::string lower_ascii(std::string_view text) { return ascii_lower(text); }

bool is_xml_media_type(std::string_view type) {
  const std::string t = lower_ascii(type);
  return t.ends_with("+xml") || t.ends_with("/xml");
}

// ---- Reading the tree.

class Reader {
 public:
  Reader(const url::Url& document_url, bool uses_base)
      : document_url_(document_url), uses_base_(uses_base) {}

  // The xml:base in force at N, when N or an ancestor declares one.
  std::optional<url::Url> declared_base(const xmlNode* n) const {
    // The caller passes false when the source never mentions xml:base, which spares every address
    // the walk to the root.
    if (!uses_base_) return std::nullopt;
    std::vector<std::string> bases;  // innermost first
    for (const xmlNode* p = n; p != nullptr && p->type == XML_ELEMENT_NODE; p = p->parent) {
      xmlChar* value = xmlGetNsProp(p, reinterpret_cast<const xmlChar*>("base"), XML_XML_NAMESPACE);
      if (value != nullptr) {
        bases.emplace_back(reinterpret_cast<const char*>(value));
        xmlFree(value);
      }
    }
    if (bases.empty()) return std::nullopt;
    url::Url base = document_url_;
    // A base may be relative to the one outside it, so they are applied from the outermost inward.
    // With "/blog/" on the root and "posts/" on the entry, the path becomes "/blog/posts/". A base
    // that does not parse is skipped and the outer one stays in force.
    for (auto it = bases.rbegin(); it != bases.rend(); ++it) {
      auto parsed = url::Url::parse(trim_white_space(*it), &base);
      if (parsed) base = std::move(parsed).value();
    }
    return base;
  }

  // An address written in N (in an attribute or as its text), resolved against N's xml:base.
  std::string address(const xmlNode* n, std::string value) const {
    // Without a declared base the value is returned untouched, even when relative. The caller then
    // resolves it against the site or the entry's link, which are not known yet here.
    if (auto base = declared_base(n)) {
      if (auto parsed = url::Url::parse(trim_white_space(value), &*base)) return parsed->href();
    }
    return value;
  }

  std::optional<std::string> address_attribute(const xmlNode* n, const char* name) const {
    auto value = attribute(n, name);
    if (!value) return std::nullopt;
    return address(n, std::move(*value));
  }

  FeedLink atom_link(const xmlNode* n) const {
    // A missing href becomes an empty address and the link stays in the list. A missing rel stays
    // nullopt, because the choice of the preferred link treats it like "alternate".
    return FeedLink{address_attribute(n, "href").value_or(""), attribute(n, "rel"),
                    attribute(n, "type").value_or("")};
  }

  FeedLink text_link(const xmlNode* n) const {
    return FeedLink{address(n, std::string(trim_white_space(text_of(n)))), std::nullopt, ""};
  }

  // A Media RSS element of an entry: its media object, or its description (of the entry, or of
  // the group it is in) appended to DESCRIPTIONS.
  void read_media(const xmlNode* n, std::vector<MediaObject>& media,
                  std::vector<std::string>& descriptions) const {
    const std::string_view name = name_of(n);
    if (name == "description") {
      descriptions.push_back(text_of(n));
      return;
    }
    auto thumbnails_of = [&](const xmlNode* parent, MediaObject& object) {
      for_each_child_element(parent, [&](const xmlNode* t) {
        if (in_ns(t, kMediaNs) && name_of(t) == "thumbnail") {
          if (auto url = address_attribute(t, "url")) object.thumbnails.push_back(*url);
        }
      });
    };
    MediaObject object;
    // A group becomes a single media object that pools its contents and thumbnails, including
    // thumbnails nested in a content. Outside a group, each content or thumbnail becomes an object
    // of its own.
    if (name == "group") {
      for_each_child_element(n, [&](const xmlNode* c) {
        if (!in_ns(c, kMediaNs)) return;
        if (name_of(c) == "thumbnail") {
          if (auto url = address_attribute(c, "url")) object.thumbnails.push_back(*url);
        } else if (name_of(c) == "description") {
          descriptions.push_back(text_of(c));
        } else if (name_of(c) == "content") {
          object.contents.push_back(
              {address_attribute(c, "url"), attribute(c, "type").value_or("")});
          thumbnails_of(c, object);
        }
      });
    } else if (name == "content") {
      thumbnails_of(n, object);
      object.contents.push_back({address_attribute(n, "url"), attribute(n, "type").value_or("")});
    } else if (name == "thumbnail") {
      if (auto url = address_attribute(n, "url")) object.thumbnails.push_back(*url);
    } else {
      return;
    }
    media.push_back(std::move(object));
  }

  FeedEntry read_rss_item(const xmlNode* item) const {
    FeedEntry e;
    std::optional<std::string> guid;
    bool guid_is_permalink = false;
    // Only a guid element can set the permalink flag, so an identifier taken from here is never
    // turned into a link. A guid element found later replaces it.
    if (auto about = attribute(item, "about")) guid = *about;  // rdf:about of RSS 1.0 items
    std::optional<std::string> dc_title, dc_description;
    std::optional<DateTime> dc_published, dc_updated, atom_published;
    // The other text sources, each in document order, gathered in the order of other_texts.
    std::vector<std::string> bodies, atom_contents, media_descriptions, itunes_summaries;
    const xmlNode* text_node = nullptr;
    for_each_child_element(item, [&](const xmlNode* c) {
      const std::string_view name = name_of(c);
      if (is_core(c)) {
        if (name == "title") {
          e.title = text_of(c);
        } else if (name == "link") {
          e.links.push_back(text_link(c));
        } else if (name == "guid") {
          guid = text_of(c);
          // RSS 2.0: a guid is a permalink unless it says otherwise.
          guid_is_permalink = attribute(c, "isPermaLink").value_or("true") != "false";
        } else if (name == "description") {
          e.summary = text_of(c);
          // TEXT_NODE decides whose xml:base applies to the entry's texts. A description claims it
          // only while it is free, but content:encoded below takes it in any case, so their order
          // in the item does not matter.
          if (text_node == nullptr) text_node = c;
        } else if (name == "pubDate") {
          e.published = parse_lenient_date(text_of(c));
        } else if (name == "enclosure") {
          MediaObject object;
          object.contents.push_back(
              {address_attribute(c, "url"), attribute(c, "type").value_or("")});
          e.media.push_back(std::move(object));
        } else if (name == "fullitem") {
          bodies.push_back(text_of(c));
        }
      } else if (in_ns(c, kContentNs) && name == "encoded") {
        e.content = EntryContent{text_of(c), "text/html", std::nullopt};
        text_node = c;
      } else if (in_ns(c, kXhtmlNs) && name == "body") {
        bodies.push_back(inner_markup(c));
      } else if (in_ns(c, kItunesNs) && name == "summary") {
        itunes_summaries.push_back(text_of(c));
      } else if (in_ns(c, kMediaNs)) {
        read_media(c, e.media, media_descriptions);
      } else if (in_ns(c, kDcNs)) {
        // The first date that parses is kept. A failed parse leaves DC_PUBLISHED empty, so a later
        // date, here or among the dcterms elements, gets its turn.
        if (name == "date" && !dc_published) dc_published = parse_lenient_date(text_of(c));
        if (name == "title" && !dc_title) dc_title = text_of(c);
        if (name == "description" && !dc_description) dc_description = text_of(c);
      } else if (in_ns(c, kDcTermsNs)) {
        if ((name == "issued" || name == "created" || name == "date") && !dc_published) {
          dc_published = parse_lenient_date(text_of(c));
        }
        if (name == "modified" && !dc_updated) dc_updated = parse_lenient_date(text_of(c));
      } else if (in_ns(c, kAtomNs)) {
        if (name == "link") e.links.push_back(atom_link(c));
        if (name == "updated") e.updated = parse_lenient_date(text_of(c));
        if (name == "published" && !atom_published) {
          atom_published = parse_lenient_date(text_of(c));
        }
        if (name == "content") {
          // Atom content inside an RSS item goes to the other texts and does not replace
          // content:encoded. A binary body gives nothing and is dropped.
          if (auto text = construct_text(c, false, true)) atom_contents.push_back(std::move(*text));
        }
      }
    });
    if (!e.title) e.title = std::move(dc_title);
    for (auto* texts : {&bodies, &atom_contents, &media_descriptions, &itunes_summaries}) {
      for (auto& text : *texts) e.other_texts.push_back(std::move(text));
    }
    // The Dublin Core description serves only when the item has no description of its own, and it
    // comes last among the other texts.
    if (!e.summary && dc_description) e.other_texts.push_back(std::move(*dc_description));
    // These run after the walk so that the ranking does not depend on element order: pubDate
    // first, then Atom's published, then the Dublin Core date.
    if (!e.published) e.published = atom_published;
    if (!e.published) e.published = dc_published;
    if (!e.updated) e.updated = dc_updated;
    // An item whose only address is its permalink guid links to it; a guid that is no absolute
    // address names nothing to open.
    if (e.links.empty() && guid && guid_is_permalink) {
      const std::string_view trimmed = trim_white_space(*guid);
      if (url::Url::parse(trimmed)) e.links.push_back(FeedLink{std::string(trimmed), {}, ""});
    }
    // The guid is used as written, untrimmed. Without one, the identifier is generated from the
    // first link and the title, so both must be final by this point.
    e.id = guid ? *guid
                : generated_entry_id(e.links.empty() ? "" : e.links[0].href, e.title.value_or(""));
    // An item with neither description nor content:encoded gets no text base, and the caller falls
    // back to the item's link.
    if (text_node != nullptr) e.text_base = declared_base(text_node);
    return e;
  }

  // The text of an Atom text construct, or of a content construct when CONTENT, by its type
  // (and, in Atom 0.3, its mode); nothing for a body that is binary.
  std::optional<std::string> construct_text(const xmlNode* n, bool atom03, bool content) const {
    const std::string type = lower_ascii(attribute(n, "type").value_or(""));
    if (atom03) {
      const std::string mode = lower_ascii(attribute(n, "mode").value_or("xml"));
      if (mode == "escaped") return text_of(n);
      if (mode == "base64") return decoded_base64_text(text_of(n));
      // A lone child that is not an element is plain text and is read unescaped. Mixed content or
      // elements are written back as markup, and an empty construct gives an empty string.
      return n->children != nullptr && n->children->next == nullptr &&
                     n->children->type != XML_ELEMENT_NODE
                 ? text_of(n)
                 : inner_markup(n);
    }
    if (type == "xhtml") return xhtml_markup(n);
    // A text construct is text, html or xhtml; a type it cannot have reads as text.
    if (!content || type.empty() || type == "text" || type == "html") return text_of(n);
    if (type.starts_with("text/")) return text_of(n);
    if (is_xml_media_type(type)) return inner_markup(n);
    // Any other media type is base64 (RFC 4287 4.1.3.3).
    return decoded_base64_text(text_of(n));
  }

  FeedEntry read_atom_entry(const xmlNode* entry, bool atom03) const {
    FeedEntry e;
    std::optional<std::string> id;
    std::optional<DateTime> created;
    const xmlNode* text_node = nullptr;
    for_each_child_element(entry, [&](const xmlNode* c) {
      const std::string_view name = name_of(c);
      // Media elements are handled before the Atom namespace test, which would otherwise skip
      // them. Their descriptions go straight into the entry's other texts, in document order.
      if (in_ns(c, kMediaNs)) {
        read_media(c, e.media, e.other_texts);
        return;
      }
      if (!(atom03 ? in_ns(c, kAtom03Ns) : is_atom(c))) return;
      if (name == "id") {
        id = text_of(c);
      } else if (name == "title") {
        e.title = construct_text(c, atom03, false).value_or("");
      } else if (name == "link") {
        e.links.push_back(atom_link(c));
      } else if (name == "content") {
        EntryContent content;
        content.type = attribute(c, "type").value_or(atom03 ? "text/plain" : "text");
        content.src = address_attribute(c, "src");
        // Content that points elsewhere through src has no body to read. The address is kept,
        // since it may turn out to be the entry's image.
        if (!content.src) content.body = construct_text(c, atom03, true);
        e.content = std::move(content);
        text_node = c;
      } else if (name == "summary") {
        e.summary = construct_text(c, atom03, false);
        if (text_node == nullptr) text_node = c;
      } else if (name == (atom03 ? "issued" : "published")) {
        e.published = parse_lenient_date(text_of(c));
      } else if (name == (atom03 ? "modified" : "updated")) {
        e.updated = parse_lenient_date(text_of(c));
      } else if (atom03 && name == "created") {
        created = parse_lenient_date(text_of(c));
      }
    });
    // CREATED is filled only for Atom 0.3 and stands in when no issued date could be read.
    if (!e.published) e.published = created;
    e.id =
        id ? *id : generated_entry_id(e.links.empty() ? "" : e.links[0].href, e.title.value_or(""));
    // Unlike an RSS item, an entry without content or summary still takes the base in force at the
    // entry itself.
    e.text_base = declared_base(text_node != nullptr ? text_node : entry);
    return e;
  }

  Result<FeedModel> read(const xmlNode* root) const {
    FeedModel feed;
    const std::string_view name = name_of(root);
    if (name == "rss") {
      const auto version = attribute(root, "version");
      if (!version || (*version != "2.0" && *version != "0.91" && *version != "0.92")) {
        return make_error("unsupported RSS version");
      }
      for_each_child_element(root, [&](const xmlNode* channel) {
        // The channel is recognised by its local name alone, in any namespace. Should there be
        // several, they all add to the same model, and the first title found is kept.
        if (name_of(channel) == "channel") read_channel(channel, feed, true);
      });
      return feed;
    }
    if (is_rdf_root(root)) {
      for_each_child_element(root, [&](const xmlNode* c) {
        if (name_of(c) == "channel") {
          // RDF items are siblings of the channel, so the channel is read without items and the
          // items are collected by this walk. Counting them here keeps the model within kMaxItems.
          read_channel(c, feed, false);
        } else if (is_entry(root, c) && feed.entries.size() < kMaxItems) {
          feed.entries.push_back(read_rss_item(c));
        }
      });
      return feed;
    }
    const bool atom03 = in_ns(root, kAtom03Ns);
    if (name == "feed" && (atom03 || is_atom(root))) {
      for_each_child_element(root, [&](const xmlNode* c) {
        if (!(atom03 ? in_ns(c, kAtom03Ns) : is_atom(c))) return;
        const std::string_view n = name_of(c);
        // The first title element settles the matter even when its text is empty or binary,
        // because value_or stores an empty string and not nullopt.
        if (n == "title" && !feed.title) feed.title = construct_text(c, atom03, false).value_or("");
        if (n == "link") feed.links.push_back(atom_link(c));
        if (is_entry(root, c) && feed.entries.size() < kMaxItems) {
          feed.entries.push_back(read_atom_entry(c, atom03));
        }
      });
      return feed;
    }
    if (name == "entry" && (atom03 || is_atom(root))) {
      // A document that is a single entry leaves the feed's title and links empty, so the caller
      // derives both from the document's address.
      feed.entries.push_back(read_atom_entry(root, atom03));
      return feed;
    }
    return make_error("the root element is not rss, RDF or feed");
  }

 private:
  // An RSS channel; its items too when WITH_ITEMS (RSS 1.0 keeps them beside the channel).
  void read_channel(const xmlNode* channel, FeedModel& feed, bool with_items) const {
    std::optional<std::string> dc_title;
    for_each_child_element(channel, [&](const xmlNode* c) {
      const std::string_view n = name_of(c);
      // Branch order matters: a core title or link is taken before the namespaced ones are tried.
      // The Dublin Core title is held back and used only if the whole channel has no core title.
      if (is_core(c) && n == "title" && !feed.title) {
        feed.title = text_of(c);
      } else if (is_core(c) && n == "link") {
        feed.links.push_back(text_link(c));
      } else if (in_ns(c, kAtomNs) && n == "link") {
        feed.links.push_back(atom_link(c));
      } else if (in_ns(c, kDcNs) && n == "title" && !dc_title) {
        dc_title = text_of(c);
      } else if (with_items && is_entry(channel, c) && feed.entries.size() < kMaxItems) {
        feed.entries.push_back(read_rss_item(c));
      }
    });
    if (!feed.title) feed.title = std::move(dc_title);
  }

  // This is a reference, so the URL given to the constructor must outlive the reader.
  const url::Url& document_url_;
  bool uses_base_;
};

}  // namespace

bool is_feed_entry(const xmlNode* parent, const xmlChar* name, const xmlChar* ns) {
  // PARENT is the only node needed, which lets the parser ask before the child exists in the tree.
  // A top-level element has no element as parent and so is never an entry itself.
  if (parent == nullptr || parent->type != XML_ELEMENT_NODE) return false;
  const std::string_view local = reinterpret_cast<const char*>(name);
  const char* uri = reinterpret_cast<const char*>(ns);
  if (is_root(parent)) {
    // Under an RDF root the local name alone decides, so an item in any namespace counts.
    if (is_rdf_root(parent)) return local == "item";
    if (name_of(parent) != "feed" || local != "entry") return false;
    if (in_ns(parent, kAtom03Ns)) return uri != nullptr && std::strcmp(uri, kAtom03Ns) == 0;
    return is_atom(parent) && is_atom_ns(uri);
  }
  // PARENT is not a root at this point, so its own parent is an element and needs no null test.
  // Only rss, channel, item in direct succession matches; an item nested any deeper is not an
  // entry.
  const xmlNode* root = parent->parent;
  return local == "item" && is_core_ns(uri) && name_of(parent) == "channel" && is_root(root) &&
         name_of(root) == "rss";
}

Result<FeedModel> read_feed_model(const xmlNode* root, const url::Url& document_url,
                                  bool uses_base) {
  return Reader(document_url, uses_base).read(root);
}

}  // namespace kavri::rss
