/*
 * Splits HTML into tokens in one forward scan and decodes character references separately. Each
 * call of next() refills the one shared token_, starts at pos_ and leaves pos_ just past what it
 * consumed, so a returned reference holds its values only until the next call. Texts and attribute
 * values are views into the input, whose characters must outlive them. The content of a text
 * element takes two calls: one returns the text and sets pending_end_tag_, the next reads the end
 * tag. References stay undecoded in the tokens; decode_html_text resolves them through the sorted
 * entity table.
 */
#include "rss/html_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "base/hex.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

// Views rather than C strings, so that the binary search compares without measuring each name.
struct Entity {
  std::string_view name;
  std::string_view text;
};

// The names must be in byte order over their whole length, not just by first letter, because
// lookup_html_entity runs a binary search inside each letter's range.
constexpr Entity kEntities[] = {
#include "rss/gen/html_entities.inc"
};

// Counts the letters and digits only: longest_html_entity may add a ";" after them.
constexpr std::size_t kLongestEntity = 32;

// Where the names of each first byte start in the sorted table (the table's end last), so that a
// look-up searches only the names of its first letter.
constexpr std::array<std::size_t, 257> kFirstByteStarts = [] {
  std::array<std::size_t, 257> starts{};
  std::size_t k = 0;
  for (int b = 0; b < 256; ++b) {
    // A name that sorts before its predecessor's first byte stops k for good, since b has already
    // passed it; k then never reaches the table's size and the assertion below fails.
    starts[b] = k;
    while (k < std::size(kEntities) && static_cast<unsigned char>(kEntities[k].name[0]) == b) ++k;
  }
  starts[256] = k;
  return starts;
}();
static_assert(kFirstByteStarts[256] == std::size(kEntities), "the names are sorted by first byte");

// A carriage return counts too, because the input is scanned as written, with its line ends not
// normalized.
bool is_tag_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\r'; }

// Only the text is lowered, so the prefix must already be in lower case. `at` must not exceed the
// text's size, or the unsigned subtraction wraps; `at` equal to the size is fine.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (to_ascii_lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view lookup_html_entity(std::string_view name) {
  if (name.empty()) return {};
  const auto first = static_cast<unsigned char>(name[0]);
  const auto* begin = std::begin(kEntities) + kFirstByteStarts[first];
  // The entry after the last byte value, index 256, keeps this valid for a first byte of 0xFF.
  const auto* end = std::begin(kEntities) + kFirstByteStarts[first + 1];
  const auto* it = std::lower_bound(begin, end, name,
                                    [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it != end && it->name == name) return it->text;
  return {};
}

// Tries the longest candidate first and shortens it by one character until the table knows it. For
// "amp;x" the limit is 4, so "amp;" is tried before "amp". `replacement` is left untouched when 0
// is returned.
std::size_t longest_html_entity(std::string_view text, std::string_view& replacement) {
  std::size_t limit = 0;
  while (limit < text.size() && limit < kLongestEntity && is_ascii_alphanumeric(text[limit]))
    ++limit;
  if (limit < text.size() && text[limit] == ';') ++limit;
  for (std::size_t length = limit; length > 0; --length) {
    const std::string_view found = lookup_html_entity(text.substr(0, length));
    if (!found.empty()) {
      replacement = found;
      return length;
    }
  }
  return 0;
}

// Copies the stretches between ampersands in bulk and appends to `out` without clearing it. On
// false, `out` already holds the text decoded up to the refused reference, so the caller must
// discard that part.
bool decode_html_text(std::string_view raw, bool in_attribute, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = raw.size();
  while (i < n) {
    const char* amp = static_cast<const char*>(std::memchr(raw.data() + i, '&', n - i));
    const std::size_t stop = amp ? static_cast<std::size_t>(amp - raw.data()) : n;
    out.append(raw.data() + i, stop - i);
    i = stop;
    if (i >= n) break;
    ++i;  // past "&"
    if (i < n && raw[i] == '#') {
      std::size_t j = i + 1;
      const bool hex = j < n && (raw[j] == 'x' || raw[j] == 'X');
      if (hex) ++j;
      const std::size_t digits_start = j;
      char32_t value = 0;
      bool overflow = false;
      while (j < n && (hex ? is_ascii_hex_digit(raw[j]) : is_ascii_digit(raw[j]))) {
        const char c = raw[j];
        const unsigned digit = static_cast<unsigned>(hex_digit_value(c));
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF) overflow = true;
        // Pinning the value just above the last code point keeps the multiplication within 32 bits
        // however many digits follow: 0x110000 * 16 + 15 still fits.
        if (overflow) value = 0x110000;
        ++j;
      }
      if (j == digits_start) return false;  // "&#" without digits
      if (j >= n || raw[j] != ';') return false;
      // The last test catches the two noncharacters that end every plane: 0x1FFFF & 0xFFFE is
      // 0xFFFE, and so is 0x1FFFE & 0xFFFE.
      if (overflow || value == 0 || (value >= 0xD800 && value <= 0xDFFF) ||
          (value >= 0x80 && value <= 0x9F) || (value < 0x20 && !is_white_space(value)) ||
          value == 0x7F || value == 0x0D || (value >= 0xFDD0 && value <= 0xFDEF) ||
          (value & 0xFFFE) == 0xFFFE) {
        return false;
      }
      append_utf8(out, value);
      // For "&#x41;" the digits end at j = 5, the ";", so "A" is appended and reading resumes at
      // 6.
      i = j + 1;
      continue;
    }
    if (i < n && is_ascii_alphanumeric(raw[i])) {
      std::string_view replacement;
      const std::size_t length = longest_html_entity(raw.substr(i), replacement);
      if (length == 0) {
        // Only the ampersand is written here; i still stands on the name, which the next round
        // copies as plain text.
        out.push_back('&');
        continue;
      }
      if (raw[i + length - 1] != ';') return false;  // legacy reference without ";"
      (void)in_attribute;  // the attribute rule only concerns references without ";"
      out.append(replacement);
      i += length;
      continue;
    }
    out.push_back('&');
  }
  return true;
}

// Call it between the start tag and the following next(). The name must be in lower case, as token
// names are, and is copied because next() clears the token it may come from.
void HtmlTokenizer::enter_text_element(std::string_view name, bool decode_references) {
  text_element_ = std::string(name);
  text_element_decodes_ = decode_references;
}

const HtmlToken& HtmlTokenizer::next() {
  // read_tag appends to the name and the attributes, so leftovers of the previous token would run
  // into the new one.
  token_.attributes.clear();
  token_.name.clear();
  token_.self_closing = false;
  token_.raw_text = false;
  token_.unusual = false;
  token_.text = {};
  const std::size_t n = input_.size();

  if (pending_end_tag_) {
    // The end tag of a raw-text element, found while reading its content.
    pending_end_tag_ = false;
    // pos_ stands on "<" here, not on "/" as for other end tags. If the input stops inside the
    // tag, pos_ is at the end and control falls through to kEnd.
    if (read_tag(true)) return token_;
  }
  if (!text_element_.empty()) {
    // Taking the name out first makes this mode last for one text token only.
    const std::string name = std::move(text_element_);
    text_element_.clear();
    std::size_t j = pos_;
    std::size_t end = n;
    while (true) {
      const char* lt = static_cast<const char*>(std::memchr(input_.data() + j, '<', n - j));
      if (!lt) break;
      j = static_cast<std::size_t>(lt - input_.data());
      if (j + 1 < n && input_[j + 1] == '/' && starts_with_ci(input_, j + 2, name)) {
        const std::size_t after = j + 2 + name.size();
        // The name must be followed by a delimiter: inside a title, "</titles>" stays text, and so
        // does "</title" at the very end of the input.
        if (after < n &&
            (is_tag_space(input_[after]) || input_[after] == '/' || input_[after] == '>')) {
          end = j;
          break;
        }
      }
      ++j;
    }
    token_.kind = HtmlTokenKind::kText;
    token_.text = input_.substr(pos_, end - pos_);
    token_.raw_text = !text_element_decodes_;
    pos_ = end;
    // `end` is below n only when a matching end tag was found; otherwise the text runs to the end
    // of the input and no end tag follows.
    pending_end_tag_ = end < n;
    return token_;
  }

  while (pos_ < n) {
    if (input_[pos_] != '<') {
      const char* lt = static_cast<const char*>(std::memchr(input_.data() + pos_, '<', n - pos_));
      const std::size_t stop = lt ? static_cast<std::size_t>(lt - input_.data()) : n;
      token_.kind = HtmlTokenKind::kText;
      token_.text = input_.substr(pos_, stop - pos_);
      pos_ = stop;
      return token_;
    }
    // "<" at pos_.
    const std::size_t at = pos_;
    if (at + 1 >= n) {
      token_.kind = HtmlTokenKind::kText;
      token_.text = input_.substr(at, 1);
      pos_ = n;
      return token_;
    }
    const char c = input_[at + 1];
    if (is_ascii_alpha(c)) {
      pos_ = at + 1;
      // On false pos_ is already at the end, so the loop stops and the half-filled tag is not
      // returned as one.
      if (read_tag(false)) return token_;
      continue;  // the input ended inside the tag: the tag is dropped
    }
    if (c == '/') {
      if (at + 2 >= n) {
        token_.kind = HtmlTokenKind::kText;
        token_.text = input_.substr(at, 2);
        pos_ = n;
        return token_;
      }
      const char d = input_[at + 2];
      if (is_ascii_alpha(d)) {
        pos_ = at + 1;
        if (read_tag(true)) return token_;
        continue;
      }
      if (d == '>') {  // "</>" is dropped without a trace
        pos_ = at + 3;
        continue;
      }
      pos_ = at + 2;
      read_bogus_comment();
      return token_;
    }
    if (c == '!') {
      if (starts_with_ci(input_, at + 2, "--")) {
        pos_ = at + 4;
        read_comment();
        return token_;
      }
      if (starts_with_ci(input_, at + 2, "doctype")) {
        token_.kind = HtmlTokenKind::kDoctype;
        const char* gt = static_cast<const char*>(std::memchr(input_.data() + at, '>', n - at));
        // The first ">" ends the doctype, even one inside a quoted identifier.
        pos_ = gt ? static_cast<std::size_t>(gt - input_.data()) + 1 : n;
        return token_;
      }
      pos_ = at + 2;
      read_bogus_comment();
      return token_;
    }
    if (c == '?') {
      pos_ = at + 1;
      read_bogus_comment();
      return token_;
    }
    // A "<" that opens nothing is text.
    token_.kind = HtmlTokenKind::kText;
    token_.text = input_.substr(at, 1);
    pos_ = at + 1;
    return token_;
  }
  token_.kind = HtmlTokenKind::kEnd;
  return token_;
}

// Skips to just past the first ">" at or after pos_, or to the end of the input. The comment's
// text is not kept.
void HtmlTokenizer::read_bogus_comment() {
  const std::size_t n = input_.size();
  const char* gt = static_cast<const char*>(std::memchr(input_.data() + pos_, '>', n - pos_));
  pos_ = gt ? static_cast<std::size_t>(gt - input_.data()) + 1 : n;
  token_.kind = HtmlTokenKind::kComment;
}

void HtmlTokenizer::read_comment() {
  // pos_ is just past "<!--".
  const std::size_t n = input_.size();
  token_.kind = HtmlTokenKind::kComment;
  // "<!-->" and, below, "<!--->" are complete comments; without these two checks the search would
  // run on to a later "-->".
  if (pos_ < n && input_[pos_] == '>') {
    ++pos_;
    token_.unusual = true;
    return;
  }
  if (pos_ + 1 < n && input_[pos_] == '-' && input_[pos_ + 1] == '>') {
    pos_ += 2;
    token_.unusual = true;
    return;
  }
  std::size_t j = pos_;
  while (true) {
    const std::size_t dash = input_.find("--", j);
    if (dash == std::string_view::npos) {
      pos_ = n;
      token_.unusual = true;
      return;
    }
    std::size_t k = dash + 2;
    while (k < n && input_[k] == '-') ++k;  // "--->" ends the comment as well
    if (k < n && input_[k] == '>') {
      pos_ = k + 1;
      // k moves past dash + 2 only when there were more than two dashes, as in "--->".
      if (k != dash + 2) token_.unusual = true;
      return;
    }
    if (k < n && input_[k] == '!') {
      token_.unusual = true;
      if (k + 1 < n && input_[k + 1] == '>') {
        pos_ = k + 2;
        return;
      }
    }
    // These dashes closed nothing, as in "<!-- a -- b -->"; moving on by a single character still
    // lets the search find a pair that overlaps them.
    j = dash + 1;
  }
}

// Returns true with pos_ just past the closing ">", or false with pos_ at the end of the input
// when the tag is cut off. After false, the name and attributes may be partly filled.
bool HtmlTokenizer::read_tag(bool end_tag) {
  // pos_ is at "<" + (end_tag ? "/" : "") ... ; for a start tag pos_ is past "<".
  const std::size_t n = input_.size();
  std::size_t i = pos_;
  if (end_tag) {
    // pos_ points at "/" (after "<"), or at "<" for the end tag of a raw-text element.
    if (input_[i] == '<') ++i;
    ++i;  // "/"
  }
  token_.kind = end_tag ? HtmlTokenKind::kEndTag : HtmlTokenKind::kStartTag;
  while (i < n && !is_tag_space(input_[i]) && input_[i] != '/' && input_[i] != '>') {
    token_.name.push_back(to_ascii_lower(input_[i]));
    ++i;
  }
  // Attributes.
  while (true) {
    while (i < n && is_tag_space(input_[i])) ++i;
    if (i >= n) {
      pos_ = n;
      return false;
    }
    const char c = input_[i];
    if (c == '>') {
      pos_ = i + 1;
      return true;
    }
    if (c == '/') {
      ++i;
      if (i < n && input_[i] == '>') {
        token_.self_closing = true;
        pos_ = i + 1;
        return true;
      }
      // A slash not followed by ">" only separates, so "<br/x>" has an attribute "x" and is not
      // self-closing.
      continue;
    }
    // An attribute name; a leading "=" belongs to it.
    std::string name;
    // Taking the first character outside the loop, which stops at "=", makes "=b=c" the name "=b"
    // with the value "c", and guarantees progress.
    name.push_back(to_ascii_lower(c));
    ++i;
    while (i < n && !is_tag_space(input_[i]) && input_[i] != '/' && input_[i] != '>' &&
           input_[i] != '=') {
      name.push_back(to_ascii_lower(input_[i]));
      ++i;
    }
    while (i < n && is_tag_space(input_[i])) ++i;
    std::string_view value;
    if (i < n && input_[i] == '=') {
      ++i;
      while (i < n && is_tag_space(input_[i])) ++i;
      if (i >= n) {
        pos_ = n;
        return false;
      }
      const char q = input_[i];
      if (q == '"' || q == '\'') {
        // Only the same quote ends the value, so a ">" or the other quote may stand inside it.
        const std::size_t start = i + 1;
        const char* close =
            static_cast<const char*>(std::memchr(input_.data() + start, q, n - start));
        if (!close) {
          pos_ = n;
          return false;
        }
        const auto stop = static_cast<std::size_t>(close - input_.data());
        value = input_.substr(start, stop - start);
        i = stop + 1;
      } else if (q != '>') {
        // A slash is part of an unquoted value: "<img src=a/>" gives "a/" and no self-closing
        // flag. For "<a b=>" this branch is skipped, so the value stays empty and ">" closes the
        // tag.
        const std::size_t start = i;
        while (i < n && !is_tag_space(input_[i]) && input_[i] != '>') ++i;
        value = input_.substr(start, i - start);
      }
    }
    bool duplicate = false;
    for (const auto& a : token_.attributes) {
      if (a.name == name) duplicate = true;
    }
    // The first occurrence wins: "a=1 a=2" leaves only the value "1".
    if (duplicate) {
      token_.unusual = true;  // gumbo drops more than the repeat itself: its answer decides
    } else {
      token_.attributes.push_back({std::move(name), value});
    }
  }
}

}  // namespace kavri::rss
