#include "rss/html_text.h"

#include <array>

#include "rss/html_fast_reader.h"
#include "rss/html_tree.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

// Gumbo hands back some text as ill-formed UTF-8 (a numeric reference beyond U+10FFFF can become
// a lone lead byte): each scalar is read by the bounded decoder, and an ill-formed one is written
// as U+FFFD, so the text handed on is well-formed.
void append_words(std::string_view text, std::string& out) {
  std::size_t i = 0;
  bool pending_space = !out.empty();
  while (i < text.size()) {
    const Utf8Scalar scalar = decode_utf8_scalar(text, i);
    if (is_white_space(scalar.value)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out.push_back(' ');
      pending_space = false;
      if (scalar.well_formed) {
        out.append(text.data() + i, scalar.length);
      } else {
        append_utf8(out, 0xFFFD);
      }
    }
    i += scalar.length;
  }
}

bool has_markup(std::string_view text) {
  // Three vectorised scans beat one scan that tests every byte three ways.
  for (const char c : {'<', '&', '\0'}) {
    if (text.find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::string collapse_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_words(text, out);
  return out;
}

std::string one_pass(std::string_view html) {
  if (!has_markup(html)) return collapse_words(html);
  if (auto fast = fast_fragment_text(html)) return std::move(*fast);
  return html_fragment_text_by_tree(html);
}

// The passes after the first (CURRENT, the first pass over HTML). A pass's output is already
// collapsed, so without markup the next pass would give it back unchanged; that pass is skipped.
std::string later_passes(std::string_view html, std::string current) {
  if (current == html || !has_markup(current)) return current;
  for (int pass = 1; pass < 3; ++pass) {
    std::string out = one_pass(current);
    if (out == current || !has_markup(out)) return out;
    current = std::move(out);
  }
  return current;
}

// The first white-space separated word of the part of `value` before its first comma.
std::string_view first_source_candidate(std::string_view value) {
  const std::size_t comma = value.find(',');
  std::string_view part = value.substr(0, comma);
  part = trim_white_space_start(part);
  std::size_t i = 0;
  while (i < part.size()) {
    std::size_t next = i;
    if (is_white_space(next_scalar(part, next))) break;
    i = next;
  }
  return part.substr(0, i);
}

// The image rule for one img element, over any way of reading its attributes.
template <typename Lookup>
std::optional<std::string> image_of_element(Lookup&& lookup, const ImageAddressResolver& resolve) {
  for (const char* name : {"src", "data-src", "data-original"}) {
    if (auto value = lookup(name)) {
      if (auto url = resolve(*value)) return url;
    }
  }
  auto srcset = lookup("srcset");
  if (!srcset) return std::nullopt;
  // A source set without a first word says nothing of the element's image: its data-srcset is
  // read only as the fallback of a first word that gives no address.
  const std::string_view word = first_source_candidate(*srcset);
  if (word.empty()) return std::nullopt;
  if (auto url = resolve(word)) return url;
  auto data_srcset = lookup("data-srcset");
  if (!data_srcset) return std::nullopt;
  const std::string_view data_word = first_source_candidate(*data_srcset);
  if (data_word.empty()) return std::nullopt;
  return resolve(data_word);
}

}  // namespace

std::string html_fragment_text_by_tree(std::string_view html) {
  const HtmlTree tree = HtmlTree::parse_fragment(html);
  std::string out;
  tree.for_each_node([&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      append_words(node->v.text.text, out);
    }
  });
  return out;
}

std::string html_to_text(std::string_view html) { return later_passes(html, one_pass(html)); }

std::string html_to_text_and_image(std::string_view html, const ImageAddressResolver& resolve,
                                   std::optional<std::string>& image) {
  if (!has_markup(html)) return later_passes(html, collapse_words(html));
  std::optional<std::string> found;
  bool accepted = false;
  auto fast = fast_fragment_text(
      html,
      [&](const ImageAttributeLookup& lookup) {
        found = image_of_element([&](const char* name) { return lookup(name); }, resolve);
        return found.has_value();
      },
      accepted);
  if (accepted) image = std::move(found);
  return later_passes(html, fast ? std::move(*fast) : html_fragment_text_by_tree(html));
}

std::string strip_read_more_suffix(std::string_view text) {
  auto in_e2 = [](char32_t c) {
    if (is_white_space(c)) return true;
    switch (c) {
      case 0x2D:
      case 0x3A:
      case 0x3B:
      case 0xBB:
      case 0x2013:
      case 0x2014:
      case 0x2026:
      case 0x203A:
      case 0x2192:
      case 0x2197:
        return true;
      default:
        return false;
    }
  };
  auto in_e1 = [&](char32_t c) { return c == 0x21 || c == 0x2E || c == 0x3F || in_e2(c); };
  auto strip_end = [](std::string_view s, const auto& in_set) {
    std::size_t end = s.size();
    while (end > 0) {
      const std::size_t start = previous_utf8_scalar_start(s, end);
      std::size_t probe = start;
      if (!in_set(next_scalar(s, probe))) break;
      end = start;
    }
    return s.substr(0, end);
  };
  static constexpr std::array<std::string_view, 5> kPhrases = {
      "читать далее", "читать дальше", "подробнее", "read more", "continue reading"};

  // Every character lowers to at least one character, so the last N characters of the lower-case
  // form come from at most the last N characters of t: only that tail is lowered (the one
  // context rule of the root locale, final sigma, only ever yields a sigma, which no phrase holds).
  static constexpr std::size_t kTail = 32;
  static_assert(kTail >= 16);  // the longest phrase, "continue reading"
  thread_local LowerCaser caser;
  std::string lower;
  std::string s(trim_white_space(text));
  for (int pass = 0; pass < 3; ++pass) {
    const std::string_view t = strip_end(s, in_e1);
    std::size_t tail_start = t.size();
    for (std::size_t n = 0; n < kTail && tail_start > 0; ++n) {
      tail_start = previous_utf8_scalar_start(t, tail_start);
    }
    caser.lower(t.substr(tail_start), lower);
    const std::string_view* matched = nullptr;
    for (const auto& phrase : kPhrases) {
      if (lower.size() >= phrase.size() &&
          std::string_view(lower).substr(lower.size() - phrase.size()) == phrase) {
        matched = &phrase;
        break;
      }
    }
    if (matched == nullptr) return s;
    const std::size_t t_length = count_scalars(t);
    const std::size_t phrase_length = count_scalars(*matched);
    const std::string_view remainder =
        t_length <= phrase_length ? std::string_view() : first_scalars(t, t_length - phrase_length);
    s = std::string(strip_end(remainder, in_e2));
  }
  return s;
}

std::optional<std::string> html_first_image_by_tree(std::string_view html,
                                                    const ImageAddressResolver& resolve) {
  const HtmlTree tree = HtmlTree::parse_fragment(html);
  std::optional<std::string> found;
  tree.for_each_node([&](const GumboNode* node) {
    if (found || node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_IMG) return;
    auto lookup = [&](const char* name) -> std::optional<std::string> {
      const char* value = HtmlTree::attribute(node, name);
      if (value == nullptr) return std::nullopt;
      return std::string(value);
    };
    found = image_of_element(lookup, resolve);
  });
  return found;
}

std::optional<std::string> html_first_image(std::string_view html,
                                            const ImageAddressResolver& resolve) {
  if (html.find('<') == std::string_view::npos) return std::nullopt;
  std::optional<std::string> found;
  const bool known = fast_fragment_images(html, [&](const ImageAttributeLookup& lookup) {
    found = image_of_element([&](const char* name) { return lookup(name); }, resolve);
    return found.has_value();
  });
  if (known) return found;
  return html_first_image_by_tree(html, resolve);
}

}  // namespace kavri::rss
