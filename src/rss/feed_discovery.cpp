/*
 * Turns a page's HTML into addresses to try as feeds, and picks out the site's icon. Both searches
 * parse the page into a gumbo tree, walk its nodes in a callback and resolve each href against the
 * page's address. Feed discovery collects its elements in one walk and then adds them to a
 * CandidateList group by group, so a position in the list is its priority when the result is cut.
 * The helpers compare lower-cased text, so the cue tables must stay in lower case.
 */
#include "rss/feed_discovery.h"

#include <string>

#include "rss/html_tree.h"
#include "rss/unicode_text.h"
#include "url/public_address.h"

namespace kavri::rss {
namespace {

// Searched for as substrings: "xml" also takes "text/xml", while a plain "application/json"
// matches none of them and needs a cue in its href.
constexpr std::string_view kTypeCues[] = {"rss", "atom", "xml", "feed+json", "jsonfeed"};
constexpr std::string_view kHrefCues[] = {"rss", "atom", "feed", ".xml", ".rss", ".atom", ".json"};
constexpr std::string_view kAbsoluteGuesses[] = {
    "/feed", "/feed/rss", "/feed/atom", "/rss", "/rss.xml", "/feed.xml", "/atom.xml", "/index.xml"};
constexpr std::string_view kRelativeGuesses[] = {"feed",    "feed/rss", "feed/atom", "rss",
                                                 "rss.xml", "feed.xml", "atom.xml",  "index.xml"};
constexpr std::size_t kAnchorPhaseLimit = 8;

std::vector<std::string> rel_tokens(std::string_view rel) {
  std::vector<std::string> tokens;
  const std::string lower = to_lower_full(rel);
  std::size_t i = 0;
  std::string current;
  while (i < lower.size()) {
    const std::size_t start = i;
    const char32_t c = next_scalar(lower, i);
    if (is_white_space(c)) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current.append(lower, start, i - start);
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

bool contains_any(std::string_view text, const std::string_view* cues, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (text.find(cues[i]) != std::string_view::npos) return true;
  }
  return false;
}

// Template nodes keep their data in v.element too. A tag gumbo does not know has no normalized
// name, so its name is cut from the original markup and lower-cased.
bool is_element(const GumboNode* node, std::string_view name) {
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return false;
  const GumboElement& e = node->v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) return name == gumbo_normalized_tagname(e.tag);
  GumboStringPiece original = e.original_tag;
  gumbo_tag_from_original_text(&original);
  return ascii_lower(std::string_view(original.data, original.length)) == name;
}

// Whole segments or a name before a dot: "rss.xml" passes, "rss-news" does not.
bool is_feed_segment(std::string_view segment) {
  return segment == "rss" || segment == "atom" || segment == "feed" || segment == "feeds" ||
         segment.rfind("rss.", 0) == 0 || segment.rfind("atom.", 0) == 0 ||
         segment.rfind("feed.", 0) == 0;
}

void collect_text(const GumboNode* element, std::string& out) {
  // Every text node under the element in document order, joined with one space.
  bool first = true;
  const GumboNode* node = HtmlTree::first_child(element);
  while (node != nullptr) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      if (!first) out.push_back(' ');
      out += node->v.text.text;
      first = false;
    }
    const GumboNode* child = HtmlTree::first_child(node);
    if (child != nullptr) {
      node = child;
      continue;
    }
    // Climbs until an ancestor has a next sibling. Stopping at the element itself keeps the walk
    // inside its subtree, and using parent pointers instead of recursion keeps deep nesting off
    // the stack.
    while (node != nullptr && node != element) {
      const GumboNode* sibling = HtmlTree::next_sibling(node);
      if (sibling != nullptr) {
        node = sibling;
        break;
      }
      node = node->parent;
    }
    if (node == element) break;
  }
}

bool label_names_feed(const GumboNode* a) {
  const char* title = HtmlTree::attribute(a, "title");
  const char* aria = HtmlTree::attribute(a, "aria-label");
  // The added spaces keep the last word of one part from merging with the first of the next. "rss"
  // and "atom" must be whole words, so "Blog (RSS)" matches and "rssi" does not.
  std::string label = std::string(title ? title : "") + " " + (aria ? aria : "") + " ";
  collect_text(a, label);
  const std::string lower = to_lower_full(label);
  std::size_t i = 0;
  std::string word;
  auto check = [&]() { return word == "rss" || word == "atom"; };
  while (i < lower.size()) {
    const std::size_t start = i;
    const char32_t c = next_scalar(lower, i);
    if (is_alphanumeric(c)) {
      word.append(lower, start, i - start);
    } else {
      if (check()) return true;
      word.clear();
    }
  }
  if (check()) return true;
  return lower.find("json feed") != std::string::npos ||
         lower.find("web feed") != std::string::npos;
}

class CandidateList {
 public:
  void add(std::string_view reference, const url::Url& base) {
    auto resolved = url::Url::parse(reference, &base);
    if (!resolved) return;
    for (const auto& c : list_) {
      // Compares resolved addresses, so "/feed" and "feed" on a page at the root count as one, and
      // the earlier entry keeps its place.
      if (c.href() == resolved->href()) return;
    }
    list_.push_back(std::move(resolved).value());
  }
  std::size_t size() const { return list_.size(); }
  std::vector<url::Url> take() { return std::move(list_); }

 private:
  std::vector<url::Url> list_;
};

}  // namespace

std::vector<url::Url> discover_feed_links(std::string_view page_html, const url::Url& page_url) {
  const HtmlTree tree = HtmlTree::parse_document(page_html);
  CandidateList candidates;
  // The pointers belong to the tree, which must outlive both lists. Two lists let link elements go
  // first even when an anchor stands earlier in the page.
  std::vector<const GumboNode*> links, anchors;
  tree.for_each_node([&](const GumboNode* node) {
    if (is_element(node, "link") && HtmlTree::attribute(node, "rel") &&
        HtmlTree::attribute(node, "href")) {
      links.push_back(node);
    } else if (is_element(node, "a") && HtmlTree::attribute(node, "href")) {
      anchors.push_back(node);
    }
  });
  for (const GumboNode* link : links) {
    const char* type = HtmlTree::attribute(link, "type");
    const std::string href = HtmlTree::attribute(link, "href");
    const std::string lower_type = to_lower_full(type ? type : "");
    const std::string lower_href = to_lower_full(href);
    bool alternate = false;
    for (const auto& token : rel_tokens(HtmlTree::attribute(link, "rel"))) {
      if (token == "alternate") alternate = true;
    }
    // The rel token alone is not enough: alternate links also mark translations and style sheets,
    // so the type or the address must hint at a feed.
    if (alternate && (contains_any(lower_type, kTypeCues, std::size(kTypeCues)) ||
                      contains_any(lower_href, kHrefCues, std::size(kHrefCues)))) {
      candidates.add(href, page_url);
    }
  }
  for (const GumboNode* a : anchors) {
    // The count includes what the link elements gave, so eight of those skip the anchors
    // altogether. The link pass has no such limit. Stopping at 8 leaves places among the final 12
    // for guessed paths.
    if (candidates.size() >= kAnchorPhaseLimit) break;
    const std::string href = HtmlTree::attribute(a, "href");
    if (!href.empty() && href[0] == '#') continue;
    const std::string ascii = ascii_lower(href);
    if (ascii.rfind("javascript:", 0) == 0 || ascii.rfind("mailto:", 0) == 0 ||
        ascii.rfind("tel:", 0) == 0) {
      continue;
    }
    bool passes = false;
    if (!href.empty()) {
      const std::string lower = to_lower_full(href);
      std::size_t start = 0;
      // Running one step past the end closes the last segment. "/blog/rss.xml?p=1" gives "",
      // "blog", "rss.xml" and "p=1", and the third passes. The label is read only when no segment
      // does.
      for (std::size_t i = 0; i <= lower.size(); ++i) {
        if (i == lower.size() || lower[i] == '/' || lower[i] == '?' || lower[i] == '#') {
          if (is_feed_segment(std::string_view(lower).substr(start, i - start))) passes = true;
          start = i + 1;
        }
      }
    }
    if (!passes) passes = label_names_feed(a);
    if (passes) candidates.add(href, page_url);
  }
  for (auto guess : kAbsoluteGuesses) candidates.add(guess, page_url);
  // Relative guesses resolve in the page's own directory: from "/blog/post", "feed" becomes
  // "/blog/feed". At "/" they would only repeat the absolute ones.
  if (page_url.pathname() != "/") {
    for (auto guess : kRelativeGuesses) candidates.add(guess, page_url);
  }
  std::vector<url::Url> list = candidates.take();
  std::vector<url::Url> out;
  // The page is dropped before the count, so it takes up no place. For a page at "/blog/" without
  // links or anchors, the 16 guesses are cut to the eight at the root and the first four under
  // "/blog/", ending with "/blog/rss".
  for (auto& c : list) {
    if (c.href() == page_url.href()) continue;
    if (out.size() == kMaxCandidates) break;
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<url::Url> discover_site_icon(std::string_view page_html, const url::Url& page_url,
                                           const url::AddressPolicy& policy) {
  // Without a link element that has attributes nothing can match; feeds skip the HTML parse.
  const std::string lower = ascii_lower(page_html);
  bool possible = false;
  for (std::size_t at = lower.find("<link"); at != std::string::npos;
       at = lower.find("<link", at + 5)) {
    // The character after the name tells a link with attributes from a bare "<link>" or a longer
    // tag name.
    const char next = at + 5 < lower.size() ? lower[at + 5] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' ||
        next == '/') {
      possible = true;
      break;
    }
  }
  if (!possible) return std::nullopt;
  const HtmlTree tree = HtmlTree::parse_document(page_html);
  std::optional<url::Url> icon;
  tree.for_each_node([&](const GumboNode* node) {
    // The callback has no way to end the walk, so once an icon is found the remaining nodes are
    // passed over here.
    if (icon || !is_element(node, "link")) return;
    const char* rel = HtmlTree::attribute(node, "rel");
    const char* href = HtmlTree::attribute(node, "href");
    if (rel == nullptr || href == nullptr) return;
    bool is_icon = false;
    for (const auto& token : rel_tokens(rel)) {
      if (token == "icon" || token == "shortcut" || token.rfind("apple-touch-icon", 0) == 0) {
        is_icon = true;
      }
    }
    if (!is_icon) return;
    auto resolved = url::Url::parse(href, &page_url);
    // A refused address does not end the search; a later icon link may still be taken.
    if (!resolved || !url::check_fetch_url(*resolved, policy)) return;
    icon = std::move(resolved).value();
  });
  return icon;
}

}  // namespace kavri::rss
