#include "rss/article_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/unicode_text.h"
#include "base/utf8.h"

namespace kavri::rss {

namespace {

using Text = std::u32string;

// JavaScript's white space and line terminators, what \s matches and trim() removes: Unicode's
// white space but for U+0085, and U+FEFF.
bool is_space(char32_t c) { return c == 0xFEFF || (c != 0x85 && is_unicode_white_space(c)); }

// The marks a "read more" phrase may stand after: » › → ↗ … . : ; — – -
bool is_leading_mark(char32_t c) {
  switch (c) {
    case U'»':
    case U'›':
    case U'→':
    case U'↗':
    case U'…':
    case U'.':
    case U':':
    case U';':
    case U'—':
    case U'–':
    case U'-':
      return true;
    default:
      return false;
  }
}

// The marks that may follow a phrase: the leading ones and ! ?
bool is_trailing_mark(char32_t c) { return is_leading_mark(c) || c == U'!' || c == U'?'; }

// What String.prototype.toLowerCase makes of C, for the letters the phrases end with; every other
// character stays itself (none lowers to one of those letters).
char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

// C as a case-insensitive regular expression (without the u flag) compares it: by its upper case,
// so that the old Cyrillic letter forms U+1C80..U+1C88 match the letters they are written for.
char32_t folded(char32_t c) {
  static constexpr std::array<char32_t, 9> kOldForms = {0x0432, 0x0434, 0x043E, 0x0441, 0x0442,
                                                        0x0442, 0x044A, 0x0463, 0xA64B};
  if (c >= 0x1C80 && c <= 0x1C88) return kOldForms[c - 0x1C80];
  return lower(c);
}

// The letters a run of "read more" phrases is made of, in lower case.
bool is_phrase_letter(char32_t c) {
  static constexpr std::u32string_view kLetters = U"читаьдлешпорбнreadmoctiugn";
  return kLetters.find(folded(c)) != std::u32string_view::npos;
}

bool may_be_read_more(char32_t c) {
  return is_space(c) || is_trailing_mark(c) || is_phrase_letter(c);
}

Text decode(std::string_view text) {
  Text out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) out.push_back(next_utf8_scalar(text, &at));
  return out;
}

std::string encode(const Text& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

Text trim(const Text& text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && is_space(text[start])) ++start;
  while (end > start && is_space(text[end - 1])) --end;
  return text.substr(start, end - start);
}

// The most letters the last word of a phrase has ("подробнее").
constexpr std::size_t kLongestLastWord = 9;

// Whether TEXT, past its trailing marks and white space, ends with the last word of a phrase.
bool may_end_in_read_more(const Text& text) {
  static constexpr std::array<std::u32string_view, 5> kLastWords = {
      U"далее", U"дальше", U"подробнее", U"more", U"reading"};
  std::size_t end = text.size();
  while (end > 0 && (is_space(text[end - 1]) || is_trailing_mark(text[end - 1]))) --end;
  return std::any_of(kLastWords.begin(), kLastWords.end(), [&](std::u32string_view word) {
    if (word.size() > end) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (lower(text[end - word.size() + i]) != word[i]) return false;
    }
    return true;
  });
}

// The phrases as they read backwards from the text's end, matched on the reversed tail.
class ReversedTail {
 public:
  explicit ReversedTail(Text reversed) : r_(std::move(reversed)) {}

  // The length of the run of phrases and marks the tail begins with, or nothing.
  std::optional<std::size_t> read_more_length() const {
    std::size_t at = skip_spaces(0);
    const std::size_t letter = run_end(at);
    // Before the first phrase: \s* (marks+ \s*)?
    if (letter != at) {
      std::size_t after = skip_spaces(skip_marks(at, is_trailing_mark));
      if (after == at || after != letter) return std::nullopt;
    }
    auto end = phrase(letter);
    if (!end) return std::nullopt;
    at = *end;
    for (;;) {
      const std::size_t next = run_end(at);
      if (!joins(at, next)) break;
      auto more = phrase(next);
      if (!more) break;
      at = *more;
    }
    at = skip_spaces(at);
    if (at < r_.size() && is_leading_mark(r_[at])) at = skip_spaces(at + 1);
    return at;
  }

 private:
  std::size_t skip_spaces(std::size_t at) const {
    while (at < r_.size() && is_space(r_[at])) ++at;
    return at;
  }

  std::size_t skip_marks(std::size_t at, bool (*mark)(char32_t)) const {
    while (at < r_.size() && mark(r_[at])) ++at;
    return at;
  }

  // Where the run of white space and marks from AT ends: a phrase can only begin there.
  std::size_t run_end(std::size_t at) const {
    while (at < r_.size() && (is_space(r_[at]) || is_trailing_mark(r_[at]))) ++at;
    return at;
  }

  // Whether r_[FROM, TO) reads as what may stand between two phrases:
  // \s* (leading mark \s*)? (marks+ \s*)?
  bool joins(std::size_t from, std::size_t to) const {
    const std::size_t at = skip_spaces(from);
    if (at == to) return true;
    auto marks_then_spaces = [&](std::size_t start) {
      if (start >= to || !is_trailing_mark(r_[start])) return false;
      return skip_spaces(skip_marks(start, is_trailing_mark)) == to;
    };
    if (is_leading_mark(r_[at])) {
      const std::size_t after = skip_spaces(at + 1);
      if (after == to || marks_then_spaces(after)) return true;
    }
    return marks_then_spaces(at);
  }

  // Where the literal WORD ends when it stands at AT, letters compared without case.
  std::optional<std::size_t> word(std::size_t at, std::u32string_view word) const {
    if (r_.size() - at < word.size()) return std::nullopt;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (folded(r_[at + i]) != word[i]) return std::nullopt;
    }
    return at + word.size();
  }

  // FIRST, one or more white space, SECOND.
  std::optional<std::size_t> words(std::size_t at, std::u32string_view first,
                                   std::u32string_view second) const {
    auto end = word(at, first);
    if (!end) return std::nullopt;
    const std::size_t spaced = skip_spaces(*end);
    if (spaced == *end) return std::nullopt;
    return word(spaced, second);
  }

  // One reversed phrase at AT: "читать далее/дальше", "подробнее", "read more", "continue reading".
  std::optional<std::size_t> phrase(std::size_t at) const {
    if (at >= r_.size()) return std::nullopt;
    if (auto end = words(at, U"еелад", U"ьтатич")) return end;
    if (auto end = words(at, U"ешьлад", U"ьтатич")) return end;
    if (auto end = word(at, U"еенбордоп")) return end;
    if (auto end = words(at, U"erom", U"daer")) return end;
    return words(at, U"gnidaer", U"eunitnoc");
  }

  Text r_;
};

Text remove_trailing_read_more(const Text& text) {
  if (!may_end_in_read_more(text)) return text;
  std::size_t start = text.size();
  while (start > 0 && may_be_read_more(text[start - 1])) --start;
  if (start == text.size()) return text;
  Text reversed(text.rbegin(), text.rbegin() + static_cast<std::ptrdiff_t>(text.size() - start));
  auto length = ReversedTail(std::move(reversed)).read_more_length();
  return length ? text.substr(0, text.size() - *length) : text;
}

Text strip_read_more(const Text& text) {
  Text current = trim(text);
  for (int round = 0; round < 3; ++round) {
    Text next = trim(remove_trailing_read_more(current));
    if (next == current) break;
    current = std::move(next);
  }
  return current;
}

bool is_blank(char32_t c) { return c == U' ' || c == U'\t'; }

// The scalar that ends at TEXT[END] (a boundary above 0 of valid UTF-8), and where it starts.
std::pair<char32_t, std::size_t> scalar_before(std::string_view text, std::size_t end) {
  const std::size_t start = previous_utf8_scalar_start(text, end);
  std::size_t next = start;
  return {next_utf8_scalar(text, &next), start};
}

// Most bodies are one line that ends in no "read more": their clean-up only trims them, which is
// told from their ends without decoding the whole text. Nothing when the text needs more (or is
// not valid UTF-8, which the full clean-up reads as JavaScript would have it, replaced).
std::optional<std::string_view> only_trimmed(std::string_view text) {
  if (text.find('\n') != std::string_view::npos || !is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_scalars(text, is_space);
  // The last words past the trailing marks, as many as the longest last word of a phrase has.
  std::size_t at = trimmed.size();
  while (at > 0) {
    auto [c, start] = scalar_before(trimmed, at);
    if (!is_space(c) && !is_trailing_mark(c)) break;
    at = start;
  }
  Text tail;
  while (at > 0 && tail.size() < kLongestLastWord) {
    auto [c, start] = scalar_before(trimmed, at);
    tail.insert(tail.begin(), c);
    at = start;
  }
  if (may_end_in_read_more(tail)) return std::nullopt;
  return trimmed;
}

}  // namespace

std::string clean_article_text(std::string_view text) {
  if (auto trimmed = only_trimmed(text)) return std::string(*trimmed);
  const Text stripped = strip_read_more(decode(text));
  // A single line has no line breaks to tidy.
  if (stripped.find(U'\n') == Text::npos) return encode(stripped);
  std::vector<Text> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = stripped.find(U'\n', from);
    lines.push_back(stripped.substr(from, at == Text::npos ? Text::npos : at - from));
    if (at == Text::npos) break;
    from = at + 1;
  }
  Text joined;
  joined.reserve(stripped.size());
  const std::size_t last = lines.size() - 1;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const Text& line = lines[index];
    std::size_t start = 0;
    std::size_t end = line.size();
    if (index > 0)
      while (start < end && is_blank(line[start])) ++start;
    if (index < last)
      while (end > start && is_blank(line[end - 1])) --end;
    if (index > 0) joined.push_back(U'\n');
    joined.append(line, start, end - start);
  }
  // Three or more breaks become two.
  Text tidied;
  tidied.reserve(joined.size());
  std::size_t breaks = 0;
  for (char32_t c : joined) {
    if (c == U'\n') {
      if (++breaks <= 2) tidied.push_back(c);
      continue;
    }
    breaks = 0;
    tidied.push_back(c);
  }
  return encode(trim(tidied));
}

}  // namespace kavri::rss
