// libxml2's parse of a feed's text. Nothing is ever loaded from outside: no DTD, no external
// entity, external declarations in the DOCTYPE are ignored. HTML named entities (&nbsp;, &mdash;,
// ...) that feeds use without a DTD, and the plain-text entities of the internal subset, are
// written out as character references before parsing, in one linear pass: libxml2 appends the
// text of each substituted entity by walking the whole text node before it, which makes a text
// of a million entities quadratic. Control characters that XML forbids read as U+FFFD.
//
// The work stays bounded on any document under the fetch limit: libxml2 checks each attribute of
// a start tag against the ones before it and looks every prefix up through the declarations in
// scope, so a tag of very many attributes or a deep stack of declarations costs quadratic time;
// such documents are refused. The tree keeps only the entries the feed engine reads, and refuses
// a document whose kept part would grow beyond what any feed holds.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string_view>

#include "base/result.h"

namespace kavri::rss {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Which elements are a feed's entries, told by the element's parent (already in the tree) and its
// own local name and namespace (nullptr when it has none).
using EntryTest = bool (*)(const xmlNode* parent, const xmlChar* name, const xmlChar* ns);

struct KeptEntries {
  EntryTest is_entry = nullptr;
  // Entries after this many are parsed (the document must still be well-formed) but not built.
  std::size_t limit = 0;
};

// The parsed document, or libxml2's error text (with its line), or the bound it passed.
Result<XmlDoc> parse_feed_xml(std::string_view text, const KeptEntries& entries);

}  // namespace kavri::rss
