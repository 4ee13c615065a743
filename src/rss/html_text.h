// Plain text and first images of the HTML that feed entries carry. The tree is gumbo's (HTML5
// fragment parsing in a body element); fragments with plainly built trees are read by our own
// tokenizer first (html_fast_reader.h), which gives the same answer much faster.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::rss {

// The words of every text node of the fragment joined with one space, repeated (at most three
// passes) while a pass still changes its input, to undo markup that was escaped again.
std::string html_to_text(std::string_view html);

// Resolves an attribute value to a usable image address, or nothing.
using ImageAddressResolver = std::function<std::optional<std::string>(std::string_view value)>;

// html_to_text, and on the way the first usable image of the fragment when the walk for its text
// can tell it: then IMAGE is what html_first_image gives for HTML or for any text that starts with
// HTML. IMAGE is left as it is otherwise.
std::string html_to_text_and_image(std::string_view html, const ImageAddressResolver& resolve,
                                   std::optional<std::string>& image);

// One pass of html_to_text, by gumbo alone (the reference for the fast reader).
std::string html_fragment_text_by_tree(std::string_view html);

// Removes trailing "read more" phrases (Russian and English) from a teaser.
std::string strip_read_more_suffix(std::string_view text);

// The first usable image of the fragment: src, data-src, data-original, then the first candidate
// of srcset (and of data-srcset, when srcset gives none).
std::optional<std::string> html_first_image(std::string_view html,
                                            const ImageAddressResolver& resolve);
std::optional<std::string> html_first_image_by_tree(std::string_view html,
                                                    const ImageAddressResolver& resolve);

}  // namespace kavri::rss
