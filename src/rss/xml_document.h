// libxml2's parse of a feed's text. Nothing is ever loaded from outside: no DTD, no external
// entity, external declarations in the DOCTYPE are ignored. HTML named entities (&nbsp;, &mdash;,
// ...) that feeds use without a DTD, and the plain-text entities of the internal subset, are
// written out as character references before parsing, in one linear pass: libxml2 appends the
// text of each substituted entity by walking the whole text node before it, which makes a text
// of a million entities quadratic. Control characters that XML forbids read as U+FFFD.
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

// The parsed document, or libxml2's error text (with its line).
Result<XmlDoc> parse_feed_xml(std::string_view text);

}  // namespace kavri::rss
