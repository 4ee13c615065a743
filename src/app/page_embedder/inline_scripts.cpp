/*
 * Finds the text of a page's inline scripts by one forward scan. inline_scripts locates each start
 * tag and its end tag with find_folded, and has_src_attribute decides whether the body in between
 * counts. The results are views into the given HTML, so that text must outlive them.
 */
#include "app/page_embedder/inline_scripts.h"

#include <cstddef>

#include "base/ascii.h"

namespace kavri::app {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The position of NEEDLE (lower case) in TEXT at or after FROM, ignoring ASCII case.
std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from) {
  // Adding on the left avoids an unsigned underflow when the text is shorter than the needle.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && to_ascii_lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// True when the attributes of a start tag (the text between the tag name and ">") name `src`.
bool has_src_attribute(std::string_view attributes) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (is_space(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < attributes.size() && !is_space(attributes[i]) && attributes[i] != '=' &&
           attributes[i] != '/') {
      ++i;
    }
    // The whole name is compared, so `data-src` does not count as `src`.
    std::string_view name = attributes.substr(name_start, i - name_start);
    if (name.size() == 3 && to_ascii_lower(name[0]) == 's' && to_ascii_lower(name[1]) == 'r' &&
        to_ascii_lower(name[2]) == 'c') {
      return true;
    }
    while (i < attributes.size() && is_space(attributes[i])) ++i;
    // The value is skipped as a unit, so in `title="a src=b"` the word inside the quotes is never
    // taken for a name.
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && is_space(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const char quote = attributes[i++];
        while (i < attributes.size() && attributes[i] != quote) ++i;
        // Steps over the closing quote; if there is none, the index passes the end and the outer
        // loop stops.
        ++i;
      } else {
        while (i < attributes.size() && !is_space(attributes[i])) ++i;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t at = 0;
  while ((at = find_folded(html, "<script", at)) != std::string_view::npos) {
    const std::size_t after_name = at + 7;
    // The name must end here, so "<scripts>" is passed over.
    if (after_name >= html.size() || !(is_space(html[after_name]) || html[after_name] == '>')) {
      at = after_name;
      continue;
    }
    // The tag ends at the first ">" outside a quoted attribute value.
    std::size_t end = after_name;
    // Holds the open quote character, or 0 outside a value: in `<script data-x="a>b">` the first
    // ">" is skipped and the second ends the tag.
    char quote = 0;
    while (end < html.size() && (quote != 0 || html[end] != '>')) {
      if (quote == 0 && (html[end] == '"' || html[end] == '\'')) {
        quote = html[end];
      } else if (quote != 0 && html[end] == quote) {
        quote = 0;
      }
      ++end;
    }
    // A tag or body cut off by the end of the text adds nothing; the scripts found before it are
    // still returned.
    if (end >= html.size()) break;
    const std::size_t body = end + 1;
    const std::size_t close = find_folded(html, "</script", body);
    if (close == std::string_view::npos) break;
    if (!has_src_attribute(html.substr(after_name, end - after_name))) {
      // The body is kept untrimmed, because its hash covers every byte, line breaks included.
      scripts.push_back(html.substr(body, close - body));
    }
    // 8 is the length of "</script", so the search resumes behind it.
    at = close + 8;
  }
  return scripts;
}

}  // namespace kavri::app
