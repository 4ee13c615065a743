// RSS, Atom and RDF on libxml2. Before parsing, prefixes that feeds use without declaring are
// declared on the root, and the full texts of three publisher extensions are collected from the
// raw text. The parser never loads a DTD or an external entity; HTML named entities (&nbsp;,
// &mdash;, ...) that feeds use without a DTD are resolved from the HTML5 table, entities of the
// internal subset only when they hold plain text, and the whole expansion is bounded.
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <array>
#include <cstring>
#include <memory>

#include "rss/feed_dates.h"
#include "rss/feed_document.h"
#include "rss/html_text.h"
#include "rss/html_tokenizer.h"
#include "rss/unicode_text.h"
#include "url/public_address.h"

namespace kavri::rss {
namespace {

constexpr std::size_t kMaxEntityExpansion = 10'000'000;

struct NamespaceRow {
  const char* prefix;
  const char* uri;
};
constexpr NamespaceRow kNamespaceRows[] = {
    {"content", "http://purl.org/rss/1.0/modules/content/"},
    {"yandex", "http://news.yandex.ru"},
    {"rbc_news", "http://www.rbc.ru"},
    {"turbo", "http://turbo.yandex.ru"},
};
constexpr std::string_view kExtensionElements[] = {"yandex:full-text", "rbc_news:full-text",
                                                   "turbo:content"};
constexpr std::string_view kRootMarkers[] = {"<rss", "<feed", "<rdf:rdf"};
constexpr std::string_view kImageExtensions[] = {".avif", ".gif", ".jpg", ".jpeg", ".png", ".webp"};

constexpr const char* kAtomNs = "http://www.w3.org/2005/Atom";
constexpr const char* kContentNs = "http://purl.org/rss/1.0/modules/content/";
constexpr const char* kMediaNs = "http://search.yahoo.com/mrss/";
constexpr const char* kDcNs = "http://purl.org/dc/elements/1.1/";
constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// ---- The feed model read from the tree.

struct Link {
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
struct Content {
  std::optional<std::string> body;
  std::string type;
  std::optional<std::string> src;
};
struct Entry {
  std::string id;
  std::optional<std::string> title;
  std::vector<Link> links;
  std::optional<Content> content;
  std::optional<std::string> summary;
  std::vector<MediaObject> media;
  std::optional<DateTime> published, updated;
};
struct Feed {
  std::optional<std::string> title;
  std::vector<Link> links;
  std::vector<Entry> entries;
};

bool is_image_path(std::string_view path) {
  const std::string lower = to_lower_full(path);
  for (auto ext : kImageExtensions) {
    if (lower.size() >= ext.size() &&
        lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
      return true;
    }
  }
  return false;
}

std::string_view name_of(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }
const char* ns_of(const xmlNode* n) {
  return n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : nullptr;
}
bool in_ns(const xmlNode* n, const char* ns) {
  const char* h = ns_of(n);
  return h != nullptr && std::strcmp(h, ns) == 0;
}
// The plain elements of RSS: no namespace, or the RSS 0.90 / 1.0 namespaces.
bool is_core(const xmlNode* n) {
  const char* h = ns_of(n);
  return h == nullptr || std::strcmp(h, "http://purl.org/rss/1.0/") == 0 ||
         std::strcmp(h, "http://my.netscape.com/rdf/simple/0.9/") == 0 ||
         std::strcmp(h, "http://backend.userland.com/rss2") == 0;
}
bool is_atom(const xmlNode* n) { return in_ns(n, kAtomNs) || ns_of(n) == nullptr; }

std::string text_of(const xmlNode* n) {
  // The common case, one text child, is copied once instead of through libxml2's buffer.
  const xmlNode* only = n->children;
  if (only != nullptr && only->next == nullptr && only->content != nullptr &&
      (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
    return std::string(reinterpret_cast<const char*>(only->content));
  }
  xmlChar* content = xmlNodeGetContent(n);
  if (content == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return out;
}

std::optional<std::string> attribute(const xmlNode* n, const char* name) {
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

template <typename Visit>
void for_each_child_element(const xmlNode* parent, Visit&& visit) {
  for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) visit(c);
  }
}

// The markup inside an Atom xhtml construct (the children of its div).
std::string xhtml_inner(const xmlNode* construct) {
  const xmlNode* holder = construct;
  for_each_child_element(construct, [&](const xmlNode* c) {
    if (holder == construct && name_of(c) == "div") holder = c;
  });
  std::string out;
  xmlBufferPtr buffer = xmlBufferCreate();
  for (const xmlNode* c = holder->children; c != nullptr; c = c->next) {
    xmlBufferEmpty(buffer);
    xmlNodeDump(buffer, c->doc, const_cast<xmlNode*>(c), 0, 0);
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
               static_cast<std::size_t>(xmlBufferLength(buffer)));
  }
  xmlBufferFree(buffer);
  return out;
}

std::string atom_text(const xmlNode* construct) {
  const auto type = attribute(construct, "type");
  if (type && *type == "xhtml") return xhtml_inner(construct);
  return text_of(construct);
}

std::optional<DateTime> date_of(const xmlNode* n) { return parse_lenient_date(text_of(n)); }

void read_media(const xmlNode* n, std::vector<MediaObject>& media) {
  const std::string_view name = name_of(n);
  if (name == "group") {
    MediaObject object;
    for_each_child_element(n, [&](const xmlNode* c) {
      if (!in_ns(c, kMediaNs)) return;
      if (name_of(c) == "thumbnail") {
        if (auto url = attribute(c, "url")) object.thumbnails.push_back(*url);
      } else if (name_of(c) == "content") {
        object.contents.push_back({attribute(c, "url"), attribute(c, "type").value_or("")});
        for_each_child_element(c, [&](const xmlNode* t) {
          if (in_ns(t, kMediaNs) && name_of(t) == "thumbnail") {
            if (auto url = attribute(t, "url")) object.thumbnails.push_back(*url);
          }
        });
      }
    });
    media.push_back(std::move(object));
  } else if (name == "content") {
    MediaObject object;
    for_each_child_element(n, [&](const xmlNode* t) {
      if (in_ns(t, kMediaNs) && name_of(t) == "thumbnail") {
        if (auto url = attribute(t, "url")) object.thumbnails.push_back(*url);
      }
    });
    object.contents.push_back({attribute(n, "url"), attribute(n, "type").value_or("")});
    media.push_back(std::move(object));
  } else if (name == "thumbnail") {
    MediaObject object;
    if (auto url = attribute(n, "url")) object.thumbnails.push_back(*url);
    media.push_back(std::move(object));
  }
}

Link atom_link(const xmlNode* n) {
  return Link{attribute(n, "href").value_or(""), attribute(n, "rel"),
              attribute(n, "type").value_or("")};
}

Entry read_rss_item(const xmlNode* item) {
  Entry e;
  std::optional<std::string> guid;
  if (auto about = attribute(item, "about")) guid = *about;  // rdf:about of RSS 1.0 items
  std::optional<DateTime> dc_date;
  for_each_child_element(item, [&](const xmlNode* c) {
    const std::string_view name = name_of(c);
    if (is_core(c)) {
      if (name == "title") {
        e.title = text_of(c);
      } else if (name == "link") {
        e.links.push_back(Link{std::string(trim_white_space(text_of(c))), std::nullopt, ""});
      } else if (name == "guid") {
        guid = text_of(c);
      } else if (name == "description") {
        e.summary = text_of(c);
      } else if (name == "pubDate") {
        e.published = date_of(c);
      } else if (name == "enclosure") {
        MediaObject object;
        object.contents.push_back({attribute(c, "url"), attribute(c, "type").value_or("")});
        e.media.push_back(std::move(object));
      }
    } else if (in_ns(c, kContentNs) && name == "encoded") {
      e.content = Content{text_of(c), "text/html", std::nullopt};
    } else if (in_ns(c, kMediaNs)) {
      read_media(c, e.media);
    } else if (in_ns(c, kDcNs) && name == "date") {
      dc_date = date_of(c);
    } else if (in_ns(c, kAtomNs)) {
      if (name == "link") e.links.push_back(atom_link(c));
      if (name == "updated") e.updated = date_of(c);
    }
  });
  if (!e.published) e.published = dc_date;
  if (guid && !trim_white_space(*guid).empty()) {
    e.id = *guid;
  } else {
    e.id = generated_entry_id(e.links.empty() ? "" : e.links[0].href, e.title.value_or(""));
  }
  return e;
}

Entry read_atom_entry(const xmlNode* entry) {
  Entry e;
  std::optional<std::string> id;
  for_each_child_element(entry, [&](const xmlNode* c) {
    const std::string_view name = name_of(c);
    if (in_ns(c, kMediaNs)) {
      read_media(c, e.media);
      return;
    }
    if (!is_atom(c)) return;
    if (name == "id") {
      id = text_of(c);
    } else if (name == "title") {
      e.title = atom_text(c);
    } else if (name == "link") {
      e.links.push_back(atom_link(c));
    } else if (name == "content") {
      Content content;
      content.type = attribute(c, "type").value_or("text");
      content.src = attribute(c, "src");
      if (!content.src) content.body = atom_text(c);
      e.content = std::move(content);
    } else if (name == "summary") {
      e.summary = atom_text(c);
    } else if (name == "published") {
      e.published = date_of(c);
    } else if (name == "updated") {
      e.updated = date_of(c);
    }
  });
  if (id && !trim_white_space(*id).empty()) {
    e.id = *id;
  } else {
    e.id = generated_entry_id(e.links.empty() ? "" : e.links[0].href, e.title.value_or(""));
  }
  return e;
}

Result<Feed> read_feed(const xmlNode* root) {
  Feed feed;
  const std::string_view name = name_of(root);
  if (name == "rss") {
    const auto version = attribute(root, "version");
    if (!version || (*version != "2.0" && *version != "0.91" && *version != "0.92")) {
      return make_error("unsupported RSS version");
    }
    for_each_child_element(root, [&](const xmlNode* channel) {
      if (name_of(channel) != "channel") return;
      for_each_child_element(channel, [&](const xmlNode* c) {
        const std::string_view n = name_of(c);
        if (is_core(c) && n == "title" && !feed.title) {
          feed.title = text_of(c);
        } else if (is_core(c) && n == "link") {
          feed.links.push_back(Link{std::string(trim_white_space(text_of(c))), std::nullopt, ""});
        } else if (in_ns(c, kAtomNs) && n == "link") {
          feed.links.push_back(atom_link(c));
        } else if (is_core(c) && n == "item") {
          feed.entries.push_back(read_rss_item(c));
        }
      });
    });
    return feed;
  }
  if (name == "RDF" && (in_ns(root, kRdfNs) || ns_of(root) == nullptr)) {
    for_each_child_element(root, [&](const xmlNode* c) {
      if (name_of(c) == "channel") {
        for_each_child_element(c, [&](const xmlNode* d) {
          if (name_of(d) == "title" && !feed.title) feed.title = text_of(d);
          if (name_of(d) == "link") {
            feed.links.push_back(Link{std::string(trim_white_space(text_of(d))), std::nullopt, ""});
          }
        });
      } else if (name_of(c) == "item") {
        feed.entries.push_back(read_rss_item(c));
      }
    });
    return feed;
  }
  if (name == "feed" && is_atom(root)) {
    for_each_child_element(root, [&](const xmlNode* c) {
      if (!is_atom(c)) return;
      const std::string_view n = name_of(c);
      if (n == "title" && !feed.title) feed.title = atom_text(c);
      if (n == "link") feed.links.push_back(atom_link(c));
      if (n == "entry") feed.entries.push_back(read_atom_entry(c));
    });
    return feed;
  }
  if (name == "entry" && is_atom(root)) {
    feed.entries.push_back(read_atom_entry(root));
    return feed;
  }
  return make_error("the root element is not rss, RDF or feed");
}

// ---- Parsing with libxml2.

struct ParseState {
  std::size_t expanded = 0;
  bool over_limit = false;
  getEntitySAXFunc default_get_entity = nullptr;
  entityDeclSAXFunc default_entity_decl = nullptr;
};

ParseState* state_of(void* context) {
  return static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

xmlEntityPtr get_entity(void* context, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  ParseState* state = state_of(context);
  xmlEntityPtr entity = state->default_get_entity(context, name);
  if (entity == nullptr && ctxt->myDoc != nullptr) {
    const std::string key = std::string(reinterpret_cast<const char*>(name)) + ";";
    const std::string_view text = lookup_html_entity(key);
    if (!text.empty()) {
      if (ctxt->myDoc->intSubset == nullptr) {
        xmlCreateIntSubset(ctxt->myDoc, reinterpret_cast<const xmlChar*>("feed"), nullptr, nullptr);
      }
      // As character references, so that "<" or "&" in the text stay text.
      std::string content;
      for (std::size_t i = 0; i < text.size();) {
        content += "&#" + std::to_string(static_cast<std::uint32_t>(next_scalar(text, i))) + ";";
      }
      entity = xmlAddDocEntity(ctxt->myDoc, name, XML_INTERNAL_GENERAL_ENTITY, nullptr, nullptr,
                               reinterpret_cast<const xmlChar*>(content.c_str()));
    }
  }
  if (entity != nullptr && entity->content != nullptr) {
    state->expanded += static_cast<std::size_t>(entity->length);
    if (state->expanded > kMaxEntityExpansion) {
      state->over_limit = true;
      xmlStopParser(ctxt);
      return nullptr;
    }
  }
  return entity;
}

// Only internal general entities of plain text are declared: nothing external is ever loaded,
// and no entity can refer to another, so expansion stays linear.
void entity_decl(void* context, const xmlChar* name, int type, const xmlChar* public_id,
                 const xmlChar* system_id, xmlChar* content) {
  if (type != XML_INTERNAL_GENERAL_ENTITY || content == nullptr) return;
  for (const xmlChar* p = content; *p != 0; ++p) {
    if (*p == '&' || *p == '<' || *p == '%') return;
  }
  state_of(context)->default_entity_decl(context, name, type, public_id, system_id, content);
}

void ignore_external_subset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

Result<std::unique_ptr<xmlDoc, DocFree>> parse_xml(std::string_view text) {
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return make_error("out of memory");
  ParseState state;
  state.default_get_entity = ctxt->sax->getEntity;
  state.default_entity_decl = ctxt->sax->entityDecl;
  ctxt->sax->getEntity = get_entity;
  ctxt->sax->entityDecl = entity_decl;
  ctxt->sax->externalSubset = ignore_external_subset;
  ctxt->_private = &state;
  const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
  std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
      ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
  if (state.over_limit) return make_error("entity expansion limit exceeded");
  if (!doc || !ctxt->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(ctxt.get());
    std::string message = error && error->message ? error->message : "not well-formed";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    if (error) message += " (line " + std::to_string(error->line) + ")";
    return make_error(std::move(message));
  }
  return doc;
}

// ---- The text steps before parsing.

void lower_ascii_in_place(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

bool tag_end_char(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '>';
}

std::string strip_cdata(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.size() >= 12 && t.rfind("<![CDATA[", 0) == 0 && t.substr(t.size() - 3) == "]]>") {
    t = trim_white_space(t.substr(9, t.size() - 12));
  }
  return std::string(t);
}

std::vector<std::string> extension_texts(std::string_view block) {
  std::string lower(block);
  lower_ascii_in_place(lower);
  std::vector<std::string> texts;
  for (auto name : kExtensionElements) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    std::size_t at = 0;
    while (true) {
      std::size_t found = lower.find(open, at);
      if (found == std::string::npos) break;
      const std::size_t after = found + open.size();
      if (after >= lower.size() || !tag_end_char(lower[after])) {
        at = after;
        continue;
      }
      const std::size_t gt = lower.find('>', after);
      if (gt == std::string::npos) break;
      const std::size_t end = lower.find(close, gt + 1);
      if (end == std::string::npos) break;
      std::string text = strip_cdata(block.substr(gt + 1, end - gt - 1));
      if (!text.empty()) texts.push_back(std::move(text));
      at = end + close.size();
    }
  }
  return texts;
}

bool is_control_junk(unsigned char b) { return b < 0x20 && b != '\t' && b != '\n' && b != '\r'; }

}  // namespace

Result<FeedFetchResult> parse_xml_feed(const FeedDocument& document,
                                       const std::optional<url::Url>& page_icon,
                                       Clock::time_point now) {
  // 1. Leading clean-up.
  std::string_view body = document.body;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t next = start;
    const char32_t c = next_scalar(body, next);
    if (!(c <= 0x20 || c == 0x7F || c == 0xFEFF || is_white_space(c))) break;
    start = next;
  }
  // The working document stays a view of the body until a declaration must be inserted.
  const std::string_view text = body.substr(start);
  std::string inserted;
  std::string_view working = text;
  std::string lower(text);
  bool any_junk = false;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    any_junk |= is_control_junk(static_cast<unsigned char>(c));
  }

  // 2. Undeclared prefixes, declared on the root element. One pass over the tags finds which
  // prefixes are used ("<prefix:"); a declaration inserted later holds no "<", so the answer stays.
  std::array<bool, std::size(kNamespaceRows)> used{};
  for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
    const std::string_view rest = std::string_view(lower).substr(at + 1);
    for (std::size_t r = 0; r < used.size(); ++r) {
      const std::string_view prefix = kNamespaceRows[r].prefix;
      if (!used[r] && rest.size() > prefix.size() && rest[prefix.size()] == ':' &&
          rest.compare(0, prefix.size(), prefix) == 0) {
        used[r] = true;
      }
    }
  }
  for (std::size_t r = 0; r < used.size(); ++r) {
    const auto& row = kNamespaceRows[r];
    if (!used[r] || lower.find("xmlns:" + std::string(row.prefix)) != std::string::npos) continue;
    std::size_t root = std::string::npos;
    std::size_t marker_length = 0;
    for (auto marker : kRootMarkers) {
      const std::size_t at = lower.find(marker);
      if (at < root) {
        root = at;
        marker_length = marker.size();
      }
    }
    if (root == std::string::npos) continue;
    const std::string insert = " xmlns:" + std::string(row.prefix) + "=\"" + row.uri + "\"";
    std::string insert_lower = insert;
    lower_ascii_in_place(insert_lower);
    if (inserted.empty()) inserted.assign(text);
    inserted.insert(root + marker_length, insert);
    lower.insert(root + marker_length, insert_lower);
    working = inserted;
  }

  // 3, 4. Raw entry blocks and their extension texts. Blocks only carry extension texts, so
  // without any extension element (each needs its prefix in use) they are not collected.
  bool any_extension = false;
  for (std::size_t e = 0; e < std::size(kExtensionElements); ++e) {
    const std::string_view name = kExtensionElements[e];
    const std::string_view prefix = name.substr(0, name.find(':'));
    bool prefix_used = false;
    for (std::size_t r = 0; r < used.size(); ++r) {
      if (kNamespaceRows[r].prefix == prefix) prefix_used = used[r];
    }
    if (prefix_used && lower.find("<" + std::string(name)) != std::string::npos) {
      any_extension = true;
    }
  }
  std::vector<std::vector<std::string>> block_texts;
  if (any_extension) {
    const std::string tag = lower.find("<entry") != std::string::npos ? "entry" : "item";
    const std::string open = "<" + tag;
    const std::string close = "</" + tag + ">";
    for (std::size_t at = 0; block_texts.size() < kMaxItems;) {
      const std::size_t found = lower.find(open, at);
      if (found == std::string::npos) break;
      const std::size_t after = found + open.size();
      if (after >= lower.size() || !tag_end_char(lower[after])) {
        at = after;
        continue;
      }
      const std::size_t end = lower.find(close, after);
      if (end == std::string::npos) break;
      block_texts.push_back(extension_texts(working.substr(found, end + close.size() - found)));
      at = end + close.size();
    }
  }

  // 5. Parse. Control characters that XML forbids are common in real feeds; they read as U+FFFD.
  std::string sanitized;
  std::string_view xml_text = working;
  if (any_junk) {
    sanitized.reserve(working.size() + 16);
    for (char c : working) {
      if (is_control_junk(static_cast<unsigned char>(c))) {
        sanitized += "\xEF\xBF\xBD";
      } else {
        sanitized.push_back(c);
      }
    }
    xml_text = sanitized;
  }
  auto doc = parse_xml(xml_text);
  if (!doc) return make_error("Не удалось разобрать RSS или Atom: " + doc.error().message);
  const xmlNode* root = xmlDocGetRootElement(doc->get());
  if (root == nullptr) return make_error("Не удалось разобрать RSS или Atom: no root element");
  auto feed = read_feed(root);
  if (!feed) return make_error("Не удалось разобрать RSS или Atom: " + feed.error().message);

  FeedFetchResult result;
  // 6. Title.
  std::string title = feed->title ? html_to_text(*feed->title) : std::string();
  if (title.empty()) title = std::string(document.final_url.hostname());
  if (title.empty()) title = "RSS-источник";
  result.title = std::move(title);
  // 7. Site URL.
  std::optional<url::Url> site;
  const Link* site_link = nullptr;
  for (const auto& link : feed->links) {
    if (!link.rel || *link.rel == "alternate") {
      site_link = &link;
      break;
    }
  }
  if (site_link == nullptr && !feed->links.empty()) site_link = &feed->links.front();
  if (site_link != nullptr) {
    auto parsed = url::Url::parse(resolve_link_or_base(document.final_url, site_link->href));
    site = parsed ? std::move(parsed).value() : document.final_url;
  } else {
    site = origin_url(document.final_url);
  }
  // 8. Items.
  const std::size_t count = std::min(feed->entries.size(), kMaxItems);
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& e = feed->entries[i];
    FeedItem item;
    const std::string title_text = e.title ? html_to_text(*e.title) : std::string();
    item.title = item_title(title_text);
    const Link* link = nullptr;
    for (const auto& l : e.links) {
      if (!l.rel || *l.rel == "alternate") {
        link = &l;
        break;
      }
    }
    if (link == nullptr && !e.links.empty()) link = &e.links.front();
    const std::string link_text = link ? resolve_link_or_base(*site, link->href) : site->href();
    auto link_parsed = url::Url::parse(link_text);
    const url::Url link_url = link_parsed ? std::move(link_parsed).value() : *site;

    std::vector<std::string> parts;
    if (e.content && e.content->body) parts.push_back(*e.content->body);
    if (e.summary) parts.push_back(*e.summary);
    if (i < block_texts.size()) {
      for (const auto& t : block_texts[i]) parts.push_back(t);
    }

    std::optional<std::string> image;
    auto accept = [&](std::string_view address) {
      if (!image) image = resolve_public_url(&link_url, address);
      return image.has_value();
    };
    for (const auto& object : e.media) {
      for (const auto& thumb : object.thumbnails) {
        if (accept(thumb)) break;
      }
      if (image) break;
      for (const auto& content : object.contents) {
        if (!content.url) continue;
        bool is_image = content.type.rfind("image/", 0) == 0;
        if (!is_image) {
          auto resolved = url::Url::parse(*content.url, &link_url);
          is_image = resolved && is_image_path(resolved->pathname());
        }
        if (is_image && accept(*content.url)) break;
      }
      if (image) break;
    }
    if (!image && e.content && e.content->src && e.content->type.rfind("image/", 0) == 0) {
      accept(*e.content->src);
    }
    if (!image) {
      for (const auto& l : e.links) {
        bool candidate = l.type.rfind("image/", 0) == 0;
        if (!candidate && l.rel && *l.rel == "enclosure") {
          auto resolved = url::Url::parse(l.href, &link_url);
          candidate = resolved && is_image_path(resolved->pathname());
        }
        if (candidate && accept(l.href)) break;
      }
    }
    if (!image && !parts.empty()) {
      std::string joined;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p > 0) joined.push_back('\n');
        joined += parts[p];
      }
      image = html_first_image(
          joined, [&](std::string_view v) { return resolve_public_url(&link_url, v); });
    }
    item.image_url = image.value_or("");

    std::optional<std::string> chosen;
    std::size_t chosen_length = 0;
    for (const auto& part : parts) {
      std::string candidate = strip_read_more_suffix(html_to_text(part));
      if (candidate.empty()) continue;
      const std::size_t length = count_scalars(candidate);
      if (!chosen || length >= chosen_length) {  // the later part wins a tie
        chosen = std::move(candidate);
        chosen_length = length;
      }
    }
    set_item_text(item, chosen);
    const std::optional<DateTime>& when = e.published ? e.published : e.updated;
    item.published_at = format_rfc3339(when ? *when : date_time_from(now), false);
    const std::string full_title = title_text.empty() ? std::string(kUntitledItem) : title_text;
    item.id = item_identifier(e.id, full_title, link_text, i);
    item.url = link_text;
    result.items.push_back(std::move(item));
  }
  if (result.items.empty()) return make_error("RSS найден, но в нём нет доступных публикаций.");
  result.feed_url = document.final_url.href();
  result.site_url = site->href();
  result.favicon_url = page_icon ? page_icon->href() : site_icon_fallback(*site);
  result.etag = document.etag;
  result.last_modified = document.last_modified;
  return result;
}

}  // namespace kavri::rss
