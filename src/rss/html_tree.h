// HTML documents and fragments built by gumbo (the HTML5 tree-building rules). Two guards sit in
// front of it: nesting deeper than kMaxHtmlDepth elements is flattened before gumbo sees it
// (gumbo's scope checks cost time in proportion to the depth for every tag, so a page of nested
// divs would take hours), and the tree is freed without recursion.
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kavri::rss {

constexpr std::size_t kMaxHtmlDepth = 256;

class HtmlTree {
 public:
  static HtmlTree parse_fragment(std::string_view html);  // in the context of a body element
  static HtmlTree parse_document(std::string_view html);

  HtmlTree(HtmlTree&&) noexcept;
  HtmlTree& operator=(HtmlTree&&) noexcept;
  ~HtmlTree();

  // The fragment's html element, or the document node.
  const GumboNode* root() const { return root_; }

  // Visits every node below root() in document order, without recursion.
  template <typename Visit>
  void for_each_node(Visit&& visit) const {
    const GumboNode* node = first_child(root_);
    while (node != nullptr) {
      visit(node);
      const GumboNode* child = first_child(node);
      if (child != nullptr) {
        node = child;
        continue;
      }
      while (node != nullptr && node != root_) {
        const GumboNode* sibling = next_sibling(node);
        if (sibling != nullptr) {
          node = sibling;
          break;
        }
        node = node->parent;
      }
      if (node == root_) break;
    }
  }

  static const GumboNode* first_child(const GumboNode* node);
  static const GumboNode* next_sibling(const GumboNode* node);
  static const char* attribute(const GumboNode* element, const char* name);

 private:
  struct Arena;
  HtmlTree(std::unique_ptr<Arena> arena, const GumboNode* root);
  static GumboOutput* parse_with_guard(Arena* arena, std::string_view html, bool fragment);

  std::unique_ptr<Arena> arena_;
  const GumboNode* root_ = nullptr;
};

// The input with start tags that open deeper than `max_depth` elements (and their end tags)
// removed; the input itself when it never nests that deep.
std::string flatten_deep_nesting(std::string_view html, std::size_t max_depth, bool& changed);

}  // namespace kavri::rss
