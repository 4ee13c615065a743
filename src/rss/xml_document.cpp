#include "rss/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/byte_scan.h"
#include "base/utf8.h"
#include "rss/html_tokenizer.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

// Bound on the text that entities may add to the document, whichever way they are expanded.
constexpr std::size_t kMaxEntityExpansion = 10'000'000;
// Real feeds carry a few dozen attributes and namespace declarations on their root at most.
// libxml2's checks cost the square of these counts on each tag and on each prefixed name, so the
// bounds are far above real feeds and low enough that a 10 MB document of such tags stays fast.
constexpr std::size_t kMaxAttributes = 256;
constexpr std::size_t kMaxNamespacesInScope = 256;
// Elements and attributes the tree may hold: the channel and 40 entries of real feeds hold a few
// thousand, tens of thousands with a long XHTML body in every entry.
constexpr std::size_t kMaxTreeNodes = 100'000;

bool is_name_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':' || c >= 0x80;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

std::size_t line_at(std::string_view text, std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

// The attributes of the start tag at AT ("<" and a name), namespace declarations included: one
// for each "=" outside a quoted value. The count stops at the tag's end, or at a "<" (not
// well-formed, which libxml2 refuses), so that every byte is looked at by one tag only.
std::size_t count_attributes(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '>' || c == '<') break;
    if (c == '=') {
      ++count;
    } else if (c == '"' || c == '\'') {
      const std::size_t end = text.find_first_of(c == '"' ? "\"<" : "'<", i + 1);
      if (end == std::string_view::npos || text[end] == '<') break;
      i = end;
    }
  }
  return count;
}

// A general entity of the internal subset: its text when the declaration is plain text (no
// reference, no markup), which is the only kind the parser declares.
struct DeclaredEntity {
  bool plain = false;
  std::string text;
};
using DeclaredEntities = std::unordered_map<std::string, DeclaredEntity>;

bool is_plain_entity_text(std::string_view text) {
  return text.find_first_of("&<%") == std::string_view::npos;
}

// Reads the general entity declarations of the DOCTYPE that starts at `at` ("<!DOCTYPE"), appends
// the DOCTYPE to `out` for libxml2, and gives the position after its end. References to parameter
// entities are left out: no parameter entity is ever declared (an external one would have to be
// fetched), so each would fail the document, where the external subset it stands for is ignored.
std::size_t read_doctype(std::string_view text, std::size_t at, DeclaredEntities& entities,
                         std::string& out) {
  std::size_t i = at + 9;
  std::size_t copied = at;
  bool in_subset = false;
  const auto done = [&](std::size_t end) {
    out.append(text.substr(copied, end - copied));
    return end;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (in_subset && c == '%' && i + 1 < text.size() &&
        is_name_char(static_cast<unsigned char>(text[i + 1]))) {
      std::size_t end = i + 1;
      while (end < text.size() && is_name_char(static_cast<unsigned char>(text[end]))) ++end;
      if (end < text.size() && text[end] == ';') {
        out.append(text.substr(copied, i - copied));
        copied = i = end + 1;
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      const std::size_t end = text.find(c, i + 1);
      if (end == std::string_view::npos) return done(text.size());
      i = end + 1;
    } else if (in_subset && text.compare(i, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) return done(text.size());
      i = end + 3;
    } else if (in_subset && text.compare(i, 8, "<!ENTITY") == 0) {
      i += 8;
      while (i < text.size() && is_space(text[i])) ++i;
      if (i < text.size() && text[i] == '%') {
        ++i;  // a parameter entity: never expanded in the document's text
        continue;
      }
      const std::size_t name_start = i;
      while (i < text.size() && is_name_char(static_cast<unsigned char>(text[i]))) ++i;
      std::string name(text.substr(name_start, i - name_start));
      while (i < text.size() && is_space(text[i])) ++i;
      DeclaredEntity entity;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const std::size_t end = text.find(text[i], i + 1);
        if (end == std::string_view::npos) return done(text.size());
        entity.text.assign(text.substr(i + 1, end - i - 1));
        entity.plain = is_plain_entity_text(entity.text);
        i = end + 1;
      }
      if (!name.empty()) entities.emplace(std::move(name), std::move(entity));  // first one binds
    } else if (c == '[') {
      in_subset = true;
      ++i;
    } else if (c == ']') {
      in_subset = false;
      ++i;
    } else if (c == '>' && !in_subset) {
      return done(i + 1);
    } else {
      ++i;
    }
  }
  return done(text.size());
}

void append_character_references(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_scalar(text, i);
    out += "&#";
    out += std::to_string(static_cast<std::uint32_t>(c));
    out += ';';
  }
}

// Plain entity text goes in as written, but quotes as references, so that it stays whole inside
// an attribute value too.
void append_plain_text(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c == '"') {
      out += "&#34;";
    } else if (c == '\'') {
      out += "&#39;";
    } else {
      out.push_back(c);
    }
  }
}

bool is_predefined(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Whether a CDATA section's text can be kept out of libxml2's way: it holds only characters
// that XML allows, as libxml2 would have checked (valid UTF-8, no forbidden control, neither
// U+FFFE nor U+FFFF), and no carriage return, which libxml2 would turn into a line feed.
bool is_plain_cdata(std::string_view text) {
  if (find_xml_forbidden_control(text, 0) != std::string_view::npos) return false;
  if (text.find('\r') != std::string_view::npos) return false;
  for (std::size_t k = text.find("\xEF\xBF"); k != std::string_view::npos;
       k = text.find("\xEF\xBF", k + 1)) {
    if (k + 2 < text.size() && (text[k + 2] == '\xBE' || text[k + 2] == '\xBF')) return false;
  }
  return is_valid_utf8(text);
}

// The text for libxml2: named references resolved as told at the top of the header, comments
// and processing instructions copied as they are, forbidden controls as U+FFFD. libxml2 reads a
// CDATA section one character at a time, at a fraction of the speed of the rest: each section's
// text is kept in CDATA (nothing when it need not be taken out) and libxml2 gets the section
// with only its line feeds, so that its line numbers stay those of the document; empty
// sections are left out. `out` stays empty (the text is parsed as it stands) until something
// must change. Refuses a document whose entities would add more than the expansion bound or
// whose element carries more attributes than any feed needs.
Result<void> rewrite_for_parser(std::string_view text, std::string& out, bool& changed,
                                std::vector<std::optional<std::string_view>>& cdata) {
  DeclaredEntities declared;
  std::size_t expanded = 0;
  std::size_t copied = 0;  // text[copied, i) is still to be copied once `changed`
  changed = false;
  auto start = [&] {
    if (changed) return;
    changed = true;
    out.reserve(text.size() + text.size() / 16);
  };
  auto flush = [&](std::size_t to) {
    const std::string_view region = text.substr(0, to);
    for (std::size_t k = find_xml_forbidden_control(region, copied); k != std::string_view::npos;
         k = find_xml_forbidden_control(region, k + 1)) {
      start();
      out.append(text.substr(copied, k - copied));
      out += "\xEF\xBF\xBD";
      copied = k + 1;
    }
    if (!changed) return;
    out.append(text.substr(copied, to - copied));
    copied = to;
  };
  auto replace = [&](std::size_t from, std::size_t to, auto&& write) {
    flush(from);
    start();
    out.append(text.substr(copied, from - copied));
    write();
    copied = to;
  };
  auto skip_to = [&](std::size_t i, std::string_view end) {
    const std::size_t found = text.find(end, i);
    return found == std::string_view::npos ? text.size() : found + end.size();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t next = find_either_byte(text, i, '<', '&');
    if (next == std::string_view::npos) break;
    i = next;
    if (text[i] == '<') {
      if (text.compare(i, 9, "<![CDATA[") == 0) {
        const std::size_t body = i + 9;
        const std::size_t end = text.find("]]>", body);
        if (end == std::string_view::npos) {
          i = text.size();
          continue;
        }
        const std::string_view section = text.substr(body, end - body);
        if (section.empty()) {
          replace(i, end + 3, [] {});
        } else if (is_plain_cdata(section)) {
          replace(body, end, [&] {
            const auto lines = std::count(section.begin(), section.end(), '\n');
            out.append(lines > 0 ? static_cast<std::size_t>(lines) : 1, lines > 0 ? '\n' : ' ');
          });
          cdata.emplace_back(section);
        } else {
          cdata.emplace_back(std::nullopt);
        }
        i = end + 3;
      } else if (text.compare(i, 4, "<!--") == 0) {
        i = skip_to(i + 4, "-->");
      } else if (text.compare(i, 2, "<?") == 0) {
        i = skip_to(i + 2, "?>");
      } else if (text.compare(i, 9, "<!DOCTYPE") == 0) {
        // Rare in feeds: the DOCTYPE is written out anew, without its parameter references.
        flush(i);
        start();
        out.append(text.substr(copied, i - copied));
        copied = i = read_doctype(text, i, declared, out);
      } else {
        if (i + 1 < text.size() && is_name_start(static_cast<unsigned char>(text[i + 1])) &&
            count_attributes(text, i) > kMaxAttributes) {
          return make_error("more than " + std::to_string(kMaxAttributes) +
                            " attributes or namespace declarations on one element (line " +
                            std::to_string(line_at(text, i)) + ")");
        }
        ++i;
      }
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && end - i <= 64 &&
           is_name_char(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    if (end == i + 1 || end >= text.size() || text[end] != ';') {
      ++i;
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (is_predefined(name)) {
      i = end + 1;
      continue;
    }
    const auto found = declared.empty() ? declared.end() : declared.find(std::string(name));
    if (found != declared.end() && found->second.plain) {
      expanded += found->second.text.size();
      if (expanded > kMaxEntityExpansion) return make_error("entity expansion limit exceeded");
      replace(i, end + 1, [&] { append_plain_text(found->second.text, out); });
      i = end + 1;
      continue;
    }
    const std::string_view html = lookup_html_entity(text.substr(i + 1, end - i));
    if (!html.empty()) replace(i, end + 1, [&] { append_character_references(html, out); });
    i = end + 1;  // an unknown name is left to libxml2, which refuses it
  }
  flush(text.size());
  return {};
}

// ---- libxml2's hooks: what the rewrite leaves (references inside the DOCTYPE, or written so
// that the rewrite did not see them) still resolves the same way, within the same bound.

struct ParseState {
  std::size_t expanded = 0;
  bool over_limit = false;
  getEntitySAXFunc default_get_entity = nullptr;
  entityDeclSAXFunc default_entity_decl = nullptr;
  // The tree's bounds: the entries kept, the namespace declarations of each open element, the
  // nodes built, and the depth inside an element left out of the tree (0: none).
  KeptEntries entries;
  std::size_t entries_seen = 0;
  std::vector<int> open_namespaces;
  std::size_t namespaces_in_scope = 0;
  std::size_t tree_nodes = 0;
  std::size_t skipped_depth = 0;
  std::optional<std::string> refused;  // the bound a document passed
  // The texts of the CDATA sections in document order, when taken out of libxml2's way.
  const std::vector<std::optional<std::string_view>>* cdata = nullptr;
  std::size_t next_cdata = 0;
  startElementNsSAX2Func default_start = nullptr;
  endElementNsSAX2Func default_end = nullptr;
  charactersSAXFunc default_characters = nullptr;
  charactersSAXFunc default_blanks = nullptr;
  commentSAXFunc default_comment = nullptr;
  processingInstructionSAXFunc default_pi = nullptr;
  referenceSAXFunc default_reference = nullptr;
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
      append_character_references(text, content);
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
  if (!is_plain_entity_text(reinterpret_cast<const char*>(content))) return;
  state_of(context)->default_entity_decl(context, name, type, public_id, system_id, content);
}

void ignore_external_subset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void refuse(void* context, std::string message) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  ParseState* state = state_of(context);
  if (!state->refused) {
    state->refused =
        std::move(message) + " (line " + std::to_string(xmlSAX2GetLineNumber(ctxt)) + ")";
  }
  xmlStopParser(ctxt);
}

// Every element passes here, kept or not: the parser has already resolved its prefixes through
// the declarations in scope, so their count is checked before the next element costs more.
void start_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                   int nb_namespaces, const xmlChar** namespaces, int nb_attributes,
                   int nb_defaulted, const xmlChar** attributes) {
  ParseState* state = state_of(context);
  state->open_namespaces.push_back(nb_namespaces);
  state->namespaces_in_scope += static_cast<std::size_t>(nb_namespaces);
  if (state->namespaces_in_scope > kMaxNamespacesInScope) {
    refuse(context, "more than " + std::to_string(kMaxNamespacesInScope) +
                        " namespace declarations in scope");
    return;
  }
  if (state->skipped_depth > 0) {
    ++state->skipped_depth;
    return;
  }
  const xmlNode* parent = static_cast<xmlParserCtxtPtr>(context)->node;
  if (state->entries.is_entry != nullptr && state->entries.is_entry(parent, name, uri)) {
    if (state->entries_seen == state->entries.limit) {
      state->skipped_depth = 1;
      return;
    }
    ++state->entries_seen;
  }
  state->tree_nodes += 1 + static_cast<std::size_t>(nb_attributes);
  if (state->tree_nodes > kMaxTreeNodes) {
    refuse(context, "more than " + std::to_string(kMaxTreeNodes) + " elements and attributes");
    return;
  }
  state->default_start(context, name, prefix, uri, nb_namespaces, namespaces, nb_attributes,
                       nb_defaulted, attributes);
}

void end_element(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
  ParseState* state = state_of(context);
  if (!state->open_namespaces.empty()) {
    state->namespaces_in_scope -= static_cast<std::size_t>(state->open_namespaces.back());
    state->open_namespaces.pop_back();
  }
  if (state->skipped_depth > 0) {
    --state->skipped_depth;
    return;
  }
  state->default_end(context, name, prefix, uri);
}

// Text, comments and the like of an element left out of the tree are left out with it: the
// default handler of FIELD runs only outside such an element.
template <auto Field, typename... Args>
void when_kept(void* context, Args... args) {
  ParseState* state = state_of(context);
  const auto handler = state->*Field;
  if (state->skipped_depth == 0 && handler != nullptr) handler(context, args...);
}

// A CDATA section reads as text (as with XML_PARSE_NOCDATA), its own text put back in its place.
void cdata_section(void* context, const xmlChar* text, int length) {
  ParseState* state = state_of(context);
  const std::size_t index = state->next_cdata++;
  if (state->skipped_depth > 0 || state->default_characters == nullptr) return;
  if (index < state->cdata->size() && (*state->cdata)[index]) {
    const std::string_view kept = *(*state->cdata)[index];
    state->default_characters(context, reinterpret_cast<const xmlChar*>(kept.data()),
                              static_cast<int>(kept.size()));
  } else {
    state->default_characters(context, text, length);
  }
}

struct CtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

}  // namespace

Result<XmlDoc> parse_feed_xml(std::string_view source, const KeptEntries& entries) {
  std::string rewritten;
  bool changed = false;
  std::vector<std::optional<std::string_view>> cdata;
  KAVRI_TRY(rewrite_for_parser(source, rewritten, changed, cdata));
  const std::string_view text = changed ? std::string_view(rewritten) : source;
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return make_error("out of memory");
  ParseState state;
  state.default_get_entity = ctxt->sax->getEntity;
  state.default_entity_decl = ctxt->sax->entityDecl;
  ctxt->sax->getEntity = get_entity;
  ctxt->sax->entityDecl = entity_decl;
  ctxt->sax->externalSubset = ignore_external_subset;
  state.entries = entries;
  xmlSAXHandler* sax = ctxt->sax;
  state.default_start = sax->startElementNs;
  state.default_end = sax->endElementNs;
  state.default_characters = sax->characters;
  state.default_blanks = sax->ignorableWhitespace;
  state.default_comment = sax->comment;
  state.default_pi = sax->processingInstruction;
  state.default_reference = sax->reference;
  sax->startElementNs = start_element;
  sax->endElementNs = end_element;
  using Text = const xmlChar*;
  sax->characters = when_kept<&ParseState::default_characters, Text, int>;
  sax->ignorableWhitespace = when_kept<&ParseState::default_blanks, Text, int>;
  sax->cdataBlock = cdata_section;
  state.cdata = &cdata;
  sax->comment = when_kept<&ParseState::default_comment, Text>;
  sax->processingInstruction = when_kept<&ParseState::default_pi, Text, Text>;
  sax->reference = when_kept<&ParseState::default_reference, Text>;
  ctxt->_private = &state;
  const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  // The text is UTF-8 already and its declared encoding is ignored: with no encoding named,
  // libxml2 reads the bytes in place instead of passing them through a UTF-8 converter.
  XmlDoc doc(xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr,
                               nullptr, options));
  if (state.over_limit) return make_error("entity expansion limit exceeded");
  if (state.refused) return make_error(std::move(*state.refused));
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

}  // namespace kavri::rss
