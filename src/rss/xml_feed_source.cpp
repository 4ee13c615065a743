/*
 * Turns a raw feed body into the parser's working text and a list of full texts per entry block.
 * prepare_feed_source runs the steps in a fixed order: leading junk is cut, the tags are scanned
 * once for known prefixes, absent declarations are inserted, and then the blocks are searched. The
 * body is only viewed until an insertion forces a copy. The flags from that one scan steer the
 * later steps, so a feed that uses none of the prefixes skips both the insertion and the block
 * search.
 */
#include "rss/xml_feed_source.h"

#include <array>

#include "base/ascii.h"
#include "base/byte_scan.h"
#include "rss/feed_result.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

struct NamespaceRow {
  const char* prefix;
  const char* uri;
};
// A row's position is also its index in PrefixUse. "content" has no entry in kExtensionElements,
// so its use can lead to a declaration but not to collecting blocks.
constexpr NamespaceRow kNamespaceRows[] = {
    {"content", "http://purl.org/rss/1.0/modules/content/"},
    {"yandex", "http://news.yandex.ru"},
    {"rbc_news", "http://www.rbc.ru"},
    {"turbo", "http://turbo.yandex.ru"},
};
// Kept in lower case because extension_texts looks for them in a lower-cased copy. The part before
// the colon must be a prefix of the table, or has_extension_elements cannot match it.
constexpr std::string_view kExtensionElements[] = {"yandex:full-text", "rbc_news:full-text",
                                                   "turbo:content"};
constexpr std::string_view kRootMarkers[] = {"<rss", "<feed", "<rdf:rdf"};

using PrefixUse = std::array<bool, std::size(kNamespaceRows)>;

void lower_ascii_in_place(std::string& s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Tested on the character after a tag name, so that "<items>" is not taken for "<item".
bool tag_end_char(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '>';
}

// Control characters, spaces, byte-order marks and white space before the first markup.
std::string_view without_leading_junk(std::string_view body) {
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t next = start;
    const char32_t c = next_scalar(body, next);
    if (!(c <= 0x20 || c == 0x7F || c == 0xFEFF || is_white_space(c))) break;
    // Moves on only past a character judged to be junk, so the view starts at the first byte of
    // the one that ended the loop.
    start = next;
  }
  return body.substr(start);
}

// Whether TEXT at AT starts with NEEDLE (ASCII, lower case) in either case of its letters.
bool starts_with_ascii_ci(std::string_view text, std::size_t at, std::string_view needle) {
  // AT must not exceed the text's size, or this unsigned subtraction wraps.
  if (text.size() - at < needle.size()) return false;
  for (std::size_t k = 0; k < needle.size(); ++k) {
    if (to_ascii_lower(text[at + k]) != needle[k]) return false;
  }
  return true;
}

// A declaration anywhere in the text counts, not just one on the root element.
bool is_declared(std::string_view text, const NamespaceRow& row) {
  return find_ascii_ci(text, "xmlns:" + std::string(row.prefix)) != std::string_view::npos;
}

// Which prefixes of the table appear as "<prefix:" (in either case), in one pass over the tags.
PrefixUse used_prefixes(std::string_view text) {
  PrefixUse used{};
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (std::size_t r = 0; r < used.size(); ++r) {
      const std::string_view prefix = kNamespaceRows[r].prefix;
      // The length test keeps the colon's index in range: for "<turbo:content" at 0 the prefix has
      // 5 letters and the colon is at 6.
      if (!used[r] && text.size() - at - 1 > prefix.size() && text[at + 1 + prefix.size()] == ':' &&
          starts_with_ascii_ci(text, at + 1, prefix)) {
        used[r] = true;
      }
    }
  }
  return used;
}

bool needs_declarations(std::string_view text, const PrefixUse& used) {
  for (std::size_t r = 0; r < used.size(); ++r) {
    if (used[r] && !is_declared(text, kNamespaceRows[r])) return true;
  }
  return false;
}

// Declares every used and undeclared prefix as the first attribute of the root element. A
// declaration holds no "<", so the prefixes found in use stay the same after each insertion.
void declare_used_prefixes(std::string& text, const PrefixUse& used) {
  for (std::size_t r = 0; r < used.size(); ++r) {
    const auto& row = kNamespaceRows[r];
    if (!used[r] || is_declared(text, row)) continue;
    std::size_t root = std::string::npos;
    std::size_t marker_length = 0;
    for (auto marker : kRootMarkers) {
      const std::size_t at = find_ascii_ci(text, marker);
      // npos is the largest value, so a marker that is not found never wins and the earliest one
      // found is kept.
      if (at < root) {
        root = at;
        marker_length = marker.size();
      }
    }
    if (root == std::string::npos) continue;
    text.insert(root + marker_length, " xmlns:" + std::string(row.prefix) + "=\"" + row.uri + "\"");
  }
}

std::string strip_cdata(std::string_view text) {
  std::string_view t = trim_white_space(text);
  // 12 is the 9 characters of the opening plus the 3 of the end, which keeps the two from
  // overlapping. "<![CDATA[a]]>" has 13, so 13 - 12 = 1 character is kept from offset 9.
  if (t.size() >= 12 && t.rfind("<![CDATA[", 0) == 0 && t.substr(t.size() - 3) == "]]>") {
    t = trim_white_space(t.substr(9, t.size() - 12));
  }
  return std::string(t);
}

// Finds tags in a lower-cased copy but cuts the texts from BLOCK itself; lowering ASCII letters in
// place keeps every offset equal in both. Texts come out grouped by element name in table order,
// not by position in the block.
std::vector<std::string> extension_texts(std::string_view block) {
  std::string lower(block);
  lower_ascii_in_place(lower);
  std::vector<std::string> texts;
  for (auto name : kExtensionElements) {
    const std::string open = "<" + std::string(name);
    const std::string close = "</" + std::string(name) + ">";
    std::size_t at = 0;
    while (true) {
      std::size_t found = lower.find(open, at);
      if (found == std::string::npos) break;
      const std::size_t after = found + open.size();
      if (after >= lower.size() || !tag_end_char(lower[after])) {
        at = after;
        continue;
      }
      const std::size_t gt = lower.find('>', after);
      if (gt == std::string::npos) break;
      const std::size_t end = lower.find(close, gt + 1);
      if (end == std::string::npos) break;
      std::string text = strip_cdata(block.substr(gt + 1, end - gt - 1));
      if (!text.empty()) texts.push_back(std::move(text));
      at = end + close.size();
    }
  }
  return texts;
}

// Blocks only carry extension texts, and each extension element needs its prefix in use: without
// any such element, no block is worth collecting.
bool has_extension_elements(std::string_view text, const PrefixUse& used) {
  for (const std::string_view name : kExtensionElements) {
    const std::string_view prefix = name.substr(0, name.find(':'));
    for (std::size_t r = 0; r < used.size(); ++r) {
      if (kNamespaceRows[r].prefix == prefix && used[r] &&
          find_ascii_ci(text, "<" + std::string(name)) != std::string_view::npos) {
        return true;
      }
    }
  }
  return false;
}

std::vector<std::vector<std::string>> raw_block_texts(std::string_view text) {
  std::vector<std::vector<std::string>> blocks;
  // One tag name serves the whole text: a single "<entry" anywhere rules out "item".
  const std::string tag =
      find_ascii_ci(text, "<entry") != std::string_view::npos ? "entry" : "item";
  const std::string open = "<" + tag;
  const std::string close = "</" + tag + ">";
  for (std::size_t at = 0; blocks.size() < kMaxItems;) {
    const std::size_t found = find_ascii_ci(text, open, at);
    if (found == std::string_view::npos) break;
    const std::size_t after = found + open.size();
    if (after >= text.size() || !tag_end_char(text[after])) {
      at = after;
      continue;
    }
    const std::size_t end = find_ascii_ci(text, close, after);
    if (end == std::string_view::npos) break;
    // A block without extension texts still adds an empty list, so later blocks keep their
    // positions.
    blocks.push_back(extension_texts(text.substr(found, end + close.size() - found)));
    at = end + close.size();
  }
  return blocks;
}

}  // namespace

FeedSource prepare_feed_source(std::string_view body) {
  FeedSource source;
  source.view = without_leading_junk(body);
  const PrefixUse used = used_prefixes(source.view);
  if (needs_declarations(source.view, used)) {
    source.owned.emplace(source.view);
    declare_used_prefixes(*source.owned, used);
  }
  // Reads text() again because it now refers to the owned copy if one was made.
  if (has_extension_elements(source.text(), used)) {
    source.block_texts = raw_block_texts(source.text());
  }
  return source;
}

}  // namespace kavri::rss
