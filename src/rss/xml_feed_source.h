// The text steps that come before the XML parser: the leading clean-up, the declaration of the
// publisher prefixes that feeds use without declaring them, and the full texts of the publisher
// extension elements, collected per raw entry block straight from the text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::rss {

struct FeedSource {
  // The working document: the body after the clean-up and the prefix declarations. A view of
  // the body (which must outlive it) unless a declaration had to be inserted.
  std::string_view text() const { return owned ? std::string_view(*owned) : view; }
  std::optional<std::string> owned;
  std::string_view view;
  // The extension texts of each raw entry block, in block order (at most 40 blocks).
  std::vector<std::vector<std::string>> block_texts;
};

FeedSource prepare_feed_source(std::string_view body);

}  // namespace kavri::rss
