// Reads the text and the images of an HTML fragment without building its tree, for fragments
// whose tree the HTML5 rules build plainly: properly nested common elements, no tables, forms,
// templates or foreign content. Anything else gets no answer here, and the caller parses the
// fragment with gumbo, which gives the same result for every fragment answered here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::rss {

// An img element's attribute lookup: the decoded value, or nothing when absent.
using ImageAttributeLookup = std::function<std::optional<std::string>(std::string_view name)>;

// One pass of html_to_text: the words of every text node, joined with one space.
std::optional<std::string> fast_fragment_text(std::string_view html);

// fast_fragment_text, offering on the way the img elements to `visit` as fast_fragment_images
// does, until it accepts one. `image_accepted` tells whether it did: then that element is the
// fragment's first accepted image, whatever the text that follows it, even when the text itself
// is left to gumbo.
std::optional<std::string> fast_fragment_text(
    std::string_view html, const std::function<bool(const ImageAttributeLookup&)>& visit,
    bool& image_accepted);

// Visits the img elements in document order until `visit` answers true. Answers whether the
// result is known: true when `visit` accepted an element or every element was visited, false
// when the fragment needs gumbo.
bool fast_fragment_images(std::string_view html,
                          const std::function<bool(const ImageAttributeLookup&)>& visit);

}  // namespace kavri::rss
