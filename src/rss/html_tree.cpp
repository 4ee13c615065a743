/*
 * Turns HTML text into a gumbo tree that frees itself in one flat loop. parse_fragment and
 * parse_document create an Arena and call parse_with_guard, which first runs flatten_deep_nesting
 * over the text and then hands gumbo the result with the arena's allocator. The flattening reads
 * tokens and keeps a DepthModel of the open elements, cutting start tags that would go past the
 * limit together with their end tags. The finished HtmlTree owns the arena and points at a node
 * inside it, so nodes and attribute values stay valid only while the tree that owns the arena
 * lives.
 */
#include "rss/html_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rss/html_tokenizer.h"

namespace kavri::rss {

// Every block gumbo allocates is linked into one list, so the whole tree is freed by walking that
// list instead of gumbo's own recursive destructor.
struct HtmlTree::Arena {
  // The alignment carries over to the bytes after the header, which gumbo uses for objects of its
  // own types.
  struct alignas(std::max_align_t) Header {
    Header* prev;
    Header* next;
  };
  // The head is a sentinel in a circular list: an empty list points at itself, so linking and
  // unlinking need no null checks. Blocks hold its address, so an Arena must stay where it was
  // created; HtmlTree therefore moves only the pointer to it.
  Header head{&head, &head};
  std::string flattened_input;  // gumbo's nodes point into the text they were parsed from

  static void* allocate(void* userdata, std::size_t size) {
    auto* arena = static_cast<Arena*>(userdata);
    auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (block == nullptr) std::abort();  // gumbo cannot unwind; out of memory ends the process
    block->next = arena->head.next;
    block->prev = &arena->head;
    arena->head.next->prev = block;
    arena->head.next = block;
    // Gumbo gets the address just behind the header, and deallocate steps back by one header to
    // find the block again.
    return block + 1;
  }
  // Unlinks the block before freeing it, so that the destructor does not meet a block gumbo has
  // already given back.
  static void deallocate(void*, void* pointer) {
    if (pointer == nullptr) return;
    auto* block = static_cast<Header*>(pointer) - 1;
    block->prev->next = block->next;
    block->next->prev = block->prev;
    std::free(block);
  }
  ~Arena() {
    Header* block = head.next;
    while (block != &head) {
      // The link has to be read before the block that holds it is freed.
      Header* next = block->next;
      std::free(block);
      block = next;
    }
  }
};

namespace {

// Elements that never stay open, so the model does not push them. The tree builder turns "image"
// into "img", which is why it is listed here.
const char* const kVoidNames[] = {
    "area", "base",  "basefont", "bgsound", "br",       "col",  "embed", "frame",  "hr",    "image",
    "img",  "input", "keygen",   "link",    "menuitem", "meta", "param", "source", "track", "wbr"};
// Elements whose content flatten_deep_nesting steps over as one text token, so that tags spelled
// inside a script are not counted.
const char* const kTextNames[] = {"iframe", "noembed",  "noframes", "noscript", "script",
                                  "style",  "textarea", "title",    "xmp"};
// DepthModel::end stops at these when the end tag itself names an element outside this list.
const char* const kSpecialNames[] = {
    "address",    "applet",  "area",    "article",   "aside",   "base",     "basefont", "bgsound",
    "blockquote", "body",    "br",      "button",    "caption", "center",   "col",      "colgroup",
    "dd",         "details", "dir",     "div",       "dl",      "dt",       "embed",    "fieldset",
    "figcaption", "figure",  "footer",  "form",      "frame",   "frameset", "h1",       "h2",
    "h3",         "h4",      "h5",      "h6",        "head",    "header",   "hgroup",   "hr",
    "html",       "iframe",  "img",     "input",     "li",      "link",     "listing",  "main",
    "marquee",    "menu",    "meta",    "nav",       "noembed", "noframes", "noscript", "object",
    "ol",         "p",       "param",   "plaintext", "pre",     "script",   "section",  "select",
    "source",     "style",   "summary", "table",     "tbody",   "td",       "template", "textarea",
    "tfoot",      "th",      "thead",   "title",     "tr",      "track",    "ul",       "wbr",
    "xmp"};
// Start tags that end an open paragraph: with div and p open, a ul leaves div and ul.
const char* const kClosesParagraph[] = {
    "address", "article",  "aside",      "blockquote", "center", "details",   "dir", "div",
    "dl",      "fieldset", "figcaption", "figure",     "footer", "form",      "h1",  "h2",
    "h3",      "h4",       "h5",         "h6",         "header", "hgroup",    "hr",  "listing",
    "main",    "menu",     "nav",        "ol",         "p",      "plaintext", "pre", "section",
    "summary", "table",    "ul",         "xmp"};

template <std::size_t N>
bool in(const char* const (&names)[N], std::string_view name) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

bool is_void_name(std::string_view name) {
  // Built once on the first call; the views refer to string literals, which live as long as the
  // program.
  static const std::unordered_set<std::string_view> names(std::begin(kVoidNames),
                                                          std::end(kVoidNames));
  return names.count(name) != 0;
}

bool is_text_name(std::string_view name) {
  static const std::unordered_set<std::string_view> names(std::begin(kTextNames),
                                                          std::end(kTextNames));
  return names.count(name) != 0;
}

bool is_scope_boundary(std::string_view name) {
  return name == "table" || name == "td" || name == "th" || name == "caption" ||
         name == "template" || name == "applet" || name == "object" || name == "marquee" ||
         name == "html" || name == "button";
}

// An estimate of the depth that the HTML5 tree builder reaches, erring on the deep side.
class DepthModel {
 public:
  std::size_t depth() const { return stack_.size(); }

  void start(const std::string& name) {
    // The search is scoped, so a paragraph outside a table cell stays open when a block starts
    // inside the cell.
    if (in(kClosesParagraph, name)) pop_to("p", true);
    // A new item closes the previous one unless a nested list lies between them. With ul, li, b
    // open, another li pops b and li and is then pushed, which leaves ul, li.
    if (name == "li") pop_to_within("li", {"ul", "ol"});
    // A dd closes an open dt as well as an open dd, and the reverse, hence both searches for
    // either name.
    if (name == "dd" || name == "dt") {
      pop_to_within("dd", {"dl"});
      pop_to_within("dt", {"dl"});
    }
    if ((name == "option" || name == "optgroup") && !stack_.empty() && stack_.back() == "option") {
      stack_.pop_back();
    }
    // Table parts fall back to their nearest container, which stays open. With table, tbody, tr,
    // td open, a new tr cuts the stack to table, tbody and makes the depth 3.
    if (name == "tr") pop_above({"tbody", "thead", "tfoot", "table"});
    if (name == "td" || name == "th") pop_above({"tr", "table"});
    if (name == "tbody" || name == "thead" || name == "tfoot") pop_above({"table"});
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && !stack_.empty() &&
        stack_.back().size() == 2 && stack_.back()[0] == 'h') {
      stack_.pop_back();
    }
    if (name == "a" || name == "nobr" || name == "button") pop_to(name, false);
    // Checked only after the closing rules, because an hr ends a paragraph although it is never
    // pushed itself.
    if (in(kVoidNames, name)) return;
    stack_.push_back(name);
  }

  // Pops up to and including the nearest open element of this name, or changes nothing. With span,
  // div open, an end tag for span stops at the div and the depth stays 2.
  void end(const std::string& name) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i] == name) {
        stack_.resize(i);
        return;
      }
      // Above a special element an end tag of a plain element is ignored, and one of a
      // formatting element moves it below that element: the depth stays.
      if (in(kSpecialNames, stack_[i]) && !in(kSpecialNames, name)) return;
      // An end tag inside a table cell cannot close a div that was opened outside the table.
      if (is_scope_boundary(stack_[i])) return;
    }
  }

 private:
  void pop_to(std::string_view name, bool scoped) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i] == name) {
        stack_.resize(i);
        return;
      }
      if (scoped && is_scope_boundary(stack_[i])) return;
    }
  }
  void pop_to_within(std::string_view name, std::initializer_list<std::string_view> stops) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i] == name) {
        stack_.resize(i);
        return;
      }
      for (auto s : stops) {
        if (stack_[i] == s) return;
      }
      if (is_scope_boundary(stack_[i])) return;
    }
  }
  // Unlike the two searches above, this one keeps the element it finds and leaves the stack alone
  // when none is open.
  void pop_above(std::initializer_list<std::string_view> stops) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      for (auto s : stops) {
        if (stack_[i] == s) {
          stack_.resize(i + 1);
          return;
        }
      }
    }
  }

  std::vector<std::string> stack_;
};

}  // namespace

// When nothing is cut the result is an empty string, not a copy of the input, so the caller must
// look at `changed` before using it.
std::string flatten_deep_nesting(std::string_view html, std::size_t max_depth, bool& changed) {
  changed = false;
  HtmlTokenizer tokenizer(html);
  DepthModel model;
  // For each name, the number of cut start tags whose end tags are still to be cut.
  std::unordered_map<std::string, std::size_t> dropped;
  std::string out;
  std::size_t copied = 0;  // html before this offset is in `out` (once something was cut)
  // Copies the kept text since the last cut and skips [from, to). Cuts at 10 to 15 and 20 to 26
  // append bytes 0 to 10 and then 15 to 20; the last piece is added after the loop.
  auto cut = [&](std::size_t from, std::size_t to) {
    if (!changed) {
      changed = true;
      out.reserve(html.size());
    }
    out.append(html.data() + copied, from - copied);
    copied = to;
  };
  while (true) {
    // Taken before next() moves on, so that start and the later position() enclose exactly this
    // token.
    const std::size_t start = tokenizer.position();
    const HtmlToken& token = tokenizer.next();
    if (token.kind == HtmlTokenKind::kEnd) break;
    if (token.kind == HtmlTokenKind::kStartTag) {
      const std::string& name = token.name;
      if (is_text_name(name)) {
        // These elements are neither counted nor cut, even at full depth. The model never holds
        // their names, so their end tags find nothing to pop.
        tokenizer.enter_text_element(std::string(name), false);
        tokenizer.next();  // the content
        continue;          // its end tag is read as a plain end tag
      }
      // Everything after this tag is text, so no more nesting can follow; the rest is copied
      // unchanged.
      if (name == "plaintext") break;
      // With a limit of 2, three nested divs lose the third start tag and the first end tag, and
      // the other two pairs remain. The test comes before model.start, so at full depth a tag is
      // cut even if it would first have closed another element.
      if (model.depth() >= max_depth && !is_void_name(name)) {
        cut(start, tokenizer.position());
        ++dropped[name];
        continue;
      }
      model.start(name);
    } else if (token.kind == HtmlTokenKind::kEndTag) {
      auto it = dropped.find(token.name);
      if (it != dropped.end() && it->second > 0) {
        --it->second;
        cut(start, tokenizer.position());
        continue;
      }
      model.end(token.name);
    }
  }
  if (!changed) return {};
  out.append(html.data() + copied, html.size() - copied);
  return out;
}

HtmlTree::HtmlTree(std::unique_ptr<Arena> arena, const GumboNode* root)
    : arena_(std::move(arena)), root_(root) {}
// Defaulted here because Arena is incomplete in the header. The raw root pointer is merely copied,
// so a moved-from tree must not be walked.
HtmlTree::HtmlTree(HtmlTree&&) noexcept = default;
HtmlTree& HtmlTree::operator=(HtmlTree&&) noexcept = default;
HtmlTree::~HtmlTree() = default;  // the arena frees every block gumbo made

GumboOutput* HtmlTree::parse_with_guard(Arena* arena, std::string_view html, bool fragment) {
  bool changed = false;
  // Kept in the arena so that it lives as long as the nodes. Without a cut the nodes refer to the
  // caller's own text instead.
  std::string& storage = arena->flattened_input;
  storage = flatten_deep_nesting(html, kMaxHtmlDepth, changed);
  const std::string_view input = changed ? std::string_view(storage) : html;
  GumboOptions options = kGumboDefaultOptions;
  // The two functions belong together: deallocate relies on the header that allocate puts in front
  // of each block.
  options.allocator = &HtmlTree::Arena::allocate;
  options.deallocator = &HtmlTree::Arena::deallocate;
  options.userdata = arena;
  options.max_errors = 0;
  if (fragment) {
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  }
  return gumbo_parse_with_options(&options, input.data(), input.size());
}

HtmlTree HtmlTree::parse_fragment(std::string_view html) {
  auto arena = std::make_unique<Arena>();
  GumboOutput* output = parse_with_guard(arena.get(), html, true);
  // The output structure also comes from the arena, so gumbo_destroy_output is not called.
  return HtmlTree(std::move(arena), output->root);
}

HtmlTree HtmlTree::parse_document(std::string_view html) {
  auto arena = std::make_unique<Arena>();
  GumboOutput* output = parse_with_guard(arena.get(), html, false);
  return HtmlTree(std::move(arena), output->document);
}

const GumboNode* HtmlTree::first_child(const GumboNode* node) {
  // Only these node types have a child list; for text and comments the union holds other data,
  // which must not be read as an element.
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE &&
      node->type != GUMBO_NODE_DOCUMENT) {
    return nullptr;
  }
  const GumboVector& children =
      node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
  return children.length > 0 ? static_cast<const GumboNode*>(children.data[0]) : nullptr;
}

const GumboNode* HtmlTree::next_sibling(const GumboNode* node) {
  const GumboNode* parent = node->parent;
  if (parent == nullptr) return nullptr;
  const GumboVector& siblings = parent->type == GUMBO_NODE_DOCUMENT ? parent->v.document.children
                                                                    : parent->v.element.children;
  // The index stored in the node leads straight to the sibling, without a search through the
  // parent's children.
  const std::size_t next = node->index_within_parent + 1;
  return next < siblings.length ? static_cast<const GumboNode*>(siblings.data[next]) : nullptr;
}

// Null means either that the node is not an element or that the attribute is absent.
const char* HtmlTree::attribute(const GumboNode* element, const char* name) {
  if (element->type != GUMBO_NODE_ELEMENT && element->type != GUMBO_NODE_TEMPLATE) return nullptr;
  const GumboAttribute* a = gumbo_get_attribute(&element->v.element.attributes, name);
  return a ? a->value : nullptr;
}

}  // namespace kavri::rss
