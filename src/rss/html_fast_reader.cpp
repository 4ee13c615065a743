#include "rss/html_fast_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rss/html_tokenizer.h"
#include "rss/html_tree.h"
#include "rss/unicode_text.h"

namespace kavri::rss {
namespace {

enum class Kind {
  kBail,        // needs the full tree builder
  kOrdinary,    // no rule of its own (also every unknown name)
  kFormatting,  // the adoption-agency elements
  kBlock,       // closes an open p; its end tag generates implied end tags
  kHeading,
  kListItem,  // li, dd, dt
  kVoid,
  kVoidBlock,  // hr: void and closes an open p
  kRawText,    // script, style
  kRcdata,     // title, textarea
  kParagraph,
  kPre,
};

struct Named {
  std::string_view name;  // a view, so that the binary search compares without measuring it
  Kind kind;
};

// Names the tree builder treats in a way we can predict; every other name it knows is kBail.
constexpr Named kKnown[] = {
    {"a", Kind::kFormatting},
    {"abbr", Kind::kOrdinary},
    {"acronym", Kind::kBail},
    {"address", Kind::kBlock},
    {"applet", Kind::kBail},
    {"area", Kind::kVoid},
    {"article", Kind::kBlock},
    {"aside", Kind::kBlock},
    {"audio", Kind::kOrdinary},
    {"b", Kind::kFormatting},
    {"base", Kind::kBail},
    {"basefont", Kind::kBail},
    {"bdi", Kind::kOrdinary},
    {"bdo", Kind::kOrdinary},
    {"bgsound", Kind::kBail},
    {"big", Kind::kFormatting},
    {"blink", Kind::kBail},
    {"blockquote", Kind::kBlock},
    {"body", Kind::kBail},
    {"br", Kind::kVoid},
    {"button", Kind::kBail},
    {"canvas", Kind::kOrdinary},
    {"caption", Kind::kBail},
    {"center", Kind::kBlock},
    {"cite", Kind::kOrdinary},
    {"code", Kind::kFormatting},
    {"col", Kind::kBail},
    {"colgroup", Kind::kBail},
    {"data", Kind::kOrdinary},
    {"datalist", Kind::kBail},
    {"dd", Kind::kListItem},
    {"del", Kind::kOrdinary},
    {"desc", Kind::kBail},
    {"details", Kind::kBlock},
    {"dfn", Kind::kOrdinary},
    {"dir", Kind::kBlock},
    {"div", Kind::kBlock},
    {"dl", Kind::kBlock},
    {"dt", Kind::kListItem},
    {"em", Kind::kFormatting},
    {"embed", Kind::kVoid},
    {"fieldset", Kind::kBlock},
    {"figcaption", Kind::kBlock},
    {"figure", Kind::kBlock},
    {"font", Kind::kFormatting},
    {"footer", Kind::kBlock},
    {"foreignobject", Kind::kBail},
    {"form", Kind::kBail},
    {"frame", Kind::kBail},
    {"frameset", Kind::kBail},
    {"h1", Kind::kHeading},
    {"h2", Kind::kHeading},
    {"h3", Kind::kHeading},
    {"h4", Kind::kHeading},
    {"h5", Kind::kHeading},
    {"h6", Kind::kHeading},
    {"head", Kind::kBail},
    {"header", Kind::kBlock},
    {"hgroup", Kind::kBlock},
    {"hr", Kind::kVoidBlock},
    {"html", Kind::kBail},
    {"i", Kind::kFormatting},
    {"iframe", Kind::kBail},
    {"image", Kind::kBail},
    {"img", Kind::kVoid},
    {"input", Kind::kBail},
    {"ins", Kind::kOrdinary},
    {"isindex", Kind::kBail},
    {"kbd", Kind::kOrdinary},
    {"keygen", Kind::kBail},
    {"label", Kind::kOrdinary},
    {"legend", Kind::kBail},
    {"li", Kind::kListItem},
    {"link", Kind::kBail},
    {"listing", Kind::kBail},
    {"main", Kind::kBlock},
    {"malignmark", Kind::kBail},
    {"map", Kind::kBail},
    {"mark", Kind::kOrdinary},
    {"marquee", Kind::kBail},
    {"math", Kind::kBail},
    {"menu", Kind::kBlock},
    {"menuitem", Kind::kBail},
    {"meta", Kind::kBail},
    {"meter", Kind::kBail},
    {"mglyph", Kind::kBail},
    {"mi", Kind::kBail},
    {"mn", Kind::kBail},
    {"mo", Kind::kBail},
    {"ms", Kind::kBail},
    {"mtext", Kind::kBail},
    {"multicol", Kind::kBail},
    {"nav", Kind::kBlock},
    {"nextid", Kind::kBail},
    {"nobr", Kind::kBail},
    {"noembed", Kind::kBail},
    {"noframes", Kind::kBail},
    {"noscript", Kind::kBail},
    {"object", Kind::kBail},
    {"ol", Kind::kBlock},
    {"optgroup", Kind::kBail},
    {"option", Kind::kBail},
    {"output", Kind::kBail},
    {"p", Kind::kParagraph},
    {"param", Kind::kBail},
    {"plaintext", Kind::kBail},
    {"pre", Kind::kPre},
    {"progress", Kind::kBail},
    {"q", Kind::kOrdinary},
    {"rb", Kind::kBail},
    {"rp", Kind::kBail},
    {"rt", Kind::kBail},
    {"rtc", Kind::kBail},
    {"ruby", Kind::kBail},
    {"s", Kind::kFormatting},
    {"samp", Kind::kOrdinary},
    {"script", Kind::kRawText},
    {"section", Kind::kBlock},
    {"select", Kind::kBail},
    {"small", Kind::kFormatting},
    {"source", Kind::kVoid},
    {"spacer", Kind::kBail},
    {"span", Kind::kOrdinary},
    {"strike", Kind::kFormatting},
    {"strong", Kind::kFormatting},
    {"style", Kind::kRawText},
    {"sub", Kind::kOrdinary},
    {"summary", Kind::kBlock},
    {"sup", Kind::kOrdinary},
    {"svg", Kind::kBail},
    {"table", Kind::kBail},
    {"tbody", Kind::kBail},
    {"td", Kind::kBail},
    {"template", Kind::kBail},
    {"textarea", Kind::kRcdata},
    {"tfoot", Kind::kBail},
    {"th", Kind::kBail},
    {"thead", Kind::kBail},
    {"time", Kind::kOrdinary},
    {"title", Kind::kRcdata},
    {"tr", Kind::kBail},
    {"track", Kind::kVoid},
    {"tt", Kind::kFormatting},
    {"u", Kind::kFormatting},
    {"ul", Kind::kBlock},
    {"var", Kind::kOrdinary},
    {"video", Kind::kOrdinary},
    {"wbr", Kind::kVoid},
    {"xmp", Kind::kBail},
};

// Where the names of each first letter start in the sorted table (the end of 'z' last), so that a
// look-up compares a name only with the few of its letter.
constexpr std::array<std::size_t, 27> kLetterStarts = [] {
  std::array<std::size_t, 27> starts{};
  std::size_t k = 0;
  for (int letter = 0; letter < 26; ++letter) {
    starts[letter] = k;
    while (k < std::size(kKnown) && kKnown[k].name[0] == 'a' + letter) ++k;
  }
  starts[26] = k;
  return starts;
}();
static_assert(kLetterStarts[26] == std::size(kKnown), "every known name starts with a letter");

Kind kind_of(std::string_view name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
    const int letter = name[0] - 'a';
    for (std::size_t k = kLetterStarts[letter]; k < kLetterStarts[letter + 1]; ++k) {
      if (kKnown[k].name == name) return kKnown[k].kind;
    }
  }
  // Names the tree builder does not know are ordinary elements; a name that is not plain
  // letters, digits and hyphens may be compared differently by it, so it is left to gumbo.
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return Kind::kBail;
  }
  return Kind::kOrdinary;
}

bool is_implied_end(Kind kind, std::string_view name) {
  return kind == Kind::kParagraph || (kind == Kind::kListItem && !name.empty());
}

// The stack of open elements of the fragment, for the subset of markup read here.
class OpenElements {
 public:
  // Applies a start tag; false when the tree builder would do something not modelled here.
  bool start(const std::string& name, Kind kind) {
    switch (kind) {
      case Kind::kBail:
        return false;
      case Kind::kOrdinary:
      case Kind::kRawText:
      case Kind::kRcdata:
        return push(name, kind);
      case Kind::kFormatting:
        if (name == "a" && contains("a")) return false;
        return push(name, kind);
      case Kind::kVoid:
        return true;
      case Kind::kVoidBlock:
        return close_open_paragraph();
      case Kind::kBlock:
      case Kind::kParagraph:
      case Kind::kPre:
        if (!close_open_paragraph()) return false;
        return push(name, kind);
      case Kind::kHeading:
        if (!close_open_paragraph()) return false;
        if (!stack_.empty() && stack_.back().kind == Kind::kHeading) return false;
        return push(name, kind);
      case Kind::kListItem: {
        // An open item of the same family closes, when it is the current node.
        const bool is_li = name == "li";
        for (std::size_t i = stack_.size(); i-- > 0;) {
          const auto& e = stack_[i];
          const bool same_family =
              e.kind == Kind::kListItem && (is_li ? e.name == "li" : e.name != "li");
          if (same_family) {
            if (i != stack_.size() - 1) return false;
            stack_.pop_back();
            break;
          }
          if ((e.kind == Kind::kBlock && e.name != "address" && e.name != "div") ||
              e.kind == Kind::kHeading || e.kind == Kind::kPre || e.kind == Kind::kRawText ||
              e.kind == Kind::kRcdata) {
            break;
          }
        }
        if (!close_open_paragraph()) return false;
        return push(name, kind);
      }
    }
    return false;
  }

  bool end(const std::string& name, Kind kind) {
    switch (kind) {
      case Kind::kBail:
      case Kind::kVoid:
      case Kind::kVoidBlock:
      case Kind::kRawText:
      case Kind::kRcdata:
        return false;
      case Kind::kOrdinary:
      case Kind::kFormatting:
        if (stack_.empty() || stack_.back().name != name) return false;
        stack_.pop_back();
        return true;
      case Kind::kParagraph:
        if (stack_.empty() || stack_.back().kind != Kind::kParagraph) return false;
        stack_.pop_back();
        return true;
      case Kind::kBlock:
      case Kind::kPre:
      case Kind::kHeading:
      case Kind::kListItem: {
        if (!contains(name)) return false;
        // Implied end tags (open p, li, dd, dt) close first.
        while (!stack_.empty() && stack_.back().name != name &&
               is_implied_end(stack_.back().kind, stack_.back().name)) {
          stack_.pop_back();
        }
        if (stack_.empty() || stack_.back().name != name) return false;
        stack_.pop_back();
        return true;
      }
    }
    return false;
  }

 private:
  struct Element {
    std::string name;
    Kind kind;
  };

  // Deeper nesting is flattened before gumbo reads it, so it is not answered here.
  bool push(const std::string& name, Kind kind) {
    if (stack_.size() >= kMaxHtmlDepth) return false;
    stack_.push_back({name, kind});
    return true;
  }

  bool contains(std::string_view name) const {
    for (const auto& e : stack_) {
      if (e.name == name) return true;
    }
    return false;
  }

  // "Close a p element" when one is open: only the plain case, the p being the current node.
  bool close_open_paragraph() {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].kind == Kind::kParagraph) {
        if (i != stack_.size() - 1) return false;
        stack_.pop_back();
        return true;
      }
    }
    return true;
  }

  std::vector<Element> stack_;
};

// Whether the code point that starts at BYTES[I] is one that gumbo's input stream replaces with
// U+FFFD: NUL and the other controls but tab, line feed, form feed and carriage return, DEL and
// the C1 controls, and the noncharacters.
bool replaced_at(const unsigned char* bytes, std::size_t size, std::size_t i) {
  const unsigned char b = bytes[i];
  if (b < 0x20) return b != '\t' && b != '\n' && b != '\f' && b != '\r';
  if (b == 0x7F) return true;
  if (b == 0xC2) return i + 1 < size && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F;
  if (b == 0xEF) {
    // U+FDD0..U+FDEF and U+FFFE, U+FFFF.
    return i + 2 < size &&
           ((bytes[i + 1] == 0xB7 && bytes[i + 2] >= 0x90 && bytes[i + 2] <= 0xAF) ||
            (bytes[i + 1] == 0xBF && bytes[i + 2] >= 0xBE));
  }
  if (b >= 0xF0) {
    // U+nFFFE and U+nFFFF of the supplementary planes.
    return i + 3 < size && (bytes[i + 1] & 0x0F) == 0x0F && bytes[i + 2] == 0xBF &&
           bytes[i + 3] >= 0xBE;
  }
  return false;
}

// Whether the text is well-formed UTF-8 free of replaced code points. Sixteen bytes are taken at
// once where they hold only ASCII and two-byte sequences (Latin, Cyrillic, Greek...); any other
// block is walked one scalar at a time.
bool is_clean_text(std::string_view text) {
  std::size_t i = 0;
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto in_range = [](__m128i v, int low, int span) {
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(span))), shifted);
  };
  while (i + 17 <= size) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    // Controls but tab, line feed, form feed and carriage return, and DEL, are replaced.
    const __m128i control = _mm_andnot_si128(
        _mm_or_si128(in_range(x, '\t', 1), in_range(x, '\f', 1)),
        _mm_or_si128(in_range(x, 0x00, 0x1F), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F))));
    if (_mm_movemask_epi8(control) != 0) return false;
    if (_mm_movemask_epi8(x) == 0) {
      i += 16;
      continue;
    }
    // Bytes that start a longer sequence, or never start one, leave the block to the walk below.
    const __m128i other = _mm_or_si128(in_range(x, 0xE0, 0x1F), in_range(x, 0xC0, 1));
    if (_mm_movemask_epi8(other) != 0) {
      const std::size_t block_end = i + 16;
      while (i < block_end) {
        const Utf8Scalar scalar = decode_utf8_scalar(text, i);
        if (!scalar.well_formed || replaced_at(bytes, size, i)) return false;
        i += scalar.length;
      }
      continue;
    }
    // Each lead byte (0xC2..0xDF) has a continuation byte just after it, and no other byte is one
    // (the first starts no sequence); U+0080..U+009F (0xC2 0x80..0x9F) are replaced.
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
    const int leads = _mm_movemask_epi8(in_range(x, 0xC2, 0x1D));
    const int continued = _mm_movemask_epi8(in_range(next, 0x80, 0x3F));
    if (leads != continued || (_mm_movemask_epi8(in_range(x, 0x80, 0x3F)) & 1) != 0) return false;
    const __m128i c1 = _mm_and_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xC2))),
                                     in_range(next, 0x80, 0x1F));
    if (_mm_movemask_epi8(c1) != 0) return false;
    i += (leads & 0x8000) != 0 ? 17 : 16;
  }
#else
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#endif
  while (i < size) {
    const Utf8Scalar scalar = decode_utf8_scalar(text, i);
    if (!scalar.well_formed || replaced_at(bytes, size, i)) return false;
    i += scalar.length;
  }
  return true;
}

// Gumbo reads ill-formed UTF-8 and the replaced code points as U+FFFD; fragments holding them
// are left to it. The input is screened in step with the tokens, a chunk at a time, so that a
// walk stopped at the first image does not read the whole fragment. A chunk ends just before an
// ASCII byte, so no sequence is split between two screenings.
class ScreenedInput {
 public:
  explicit ScreenedInput(std::string_view html) : html_(html) {}

  // Whether the input up to `end` is well-formed and free of replaced code points.
  bool clean_up_to(std::size_t end) {
    if (end <= screened_) return true;
    std::size_t stop = std::max(end, screened_ + kChunk);
    while (stop < html_.size() && static_cast<unsigned char>(html_[stop]) >= 0x80) ++stop;
    stop = std::min(stop, html_.size());
    const std::string_view part = html_.substr(screened_, stop - screened_);
    if (!is_clean_text(part)) return false;
    screened_ = stop;
    return true;
  }

 private:
  static constexpr std::size_t kChunk = 2048;

  std::string_view html_;
  std::size_t screened_ = 0;
};

// Walks the fragment's tokens through the tree model; `on_text` gets each text run (decoded),
// `on_tag` every start tag. Answers false when the fragment needs gumbo, or when a callback
// asks to stop (then `stopped` is set).
template <typename OnText, typename OnStart>
bool walk(std::string_view html, OnText&& on_text, OnStart&& on_start, bool& stopped) {
  stopped = false;
  ScreenedInput screen(html);
  HtmlTokenizer tokenizer(html);
  OpenElements open;
  std::string decoded;
  while (true) {
    const HtmlToken& token = tokenizer.next();
    if (!screen.clean_up_to(tokenizer.position())) return false;
    switch (token.kind) {
      case HtmlTokenKind::kEnd:
        return screen.clean_up_to(html.size());
      case HtmlTokenKind::kDoctype:
        return false;
      case HtmlTokenKind::kComment:
        if (token.unusual) return false;
        on_text(std::string_view(" "));
        break;
      case HtmlTokenKind::kText:
        if (token.raw_text || token.text.find('&') == std::string_view::npos) {
          on_text(token.text);  // nothing to decode
        } else {
          decoded.clear();
          if (!decode_html_text(token.text, false, decoded)) return false;
          on_text(std::string_view(decoded));
        }
        break;
      case HtmlTokenKind::kStartTag: {
        if (token.unusual) return false;
        const Kind kind = kind_of(token.name);
        if (!open.start(token.name, kind)) return false;
        on_text(std::string_view(" "));
        if (on_start(token)) {
          stopped = true;
          return false;
        }
        if (kind == Kind::kRawText || kind == Kind::kRcdata) {
          const bool decodes = kind == Kind::kRcdata;
          tokenizer.enter_text_element(token.name, decodes);
          const HtmlToken& content = tokenizer.next();
          if (!screen.clean_up_to(tokenizer.position())) return false;
          if (token.name == "script" && content.text.find("<!--") != std::string_view::npos) {
            return false;
          }
          if (content.raw_text) {
            on_text(content.text);
          } else {
            decoded.clear();
            if (!decode_html_text(content.text, false, decoded)) return false;
            on_text(std::string_view(decoded));
          }
          const HtmlToken& close = tokenizer.next();
          if (!screen.clean_up_to(tokenizer.position())) return false;
          if (close.kind == HtmlTokenKind::kEnd) return screen.clean_up_to(html.size());
          if (!open.end(close.name, Kind::kOrdinary)) return false;
          on_text(std::string_view(" "));
        }
        break;
      }
      case HtmlTokenKind::kEndTag:
        if (!open.end(token.name, kind_of(token.name))) return false;
        on_text(std::string_view(" "));
        break;
    }
  }
}

// The HTML5 input stream turns CR LF and a lone CR into LF before tokenizing; in text both read
// as white space, but an attribute value keeps the line feed. (A CR written as a character
// reference is refused by the decoder, so only raw ones reach here.)
std::string without_carriage_returns(std::string value) {
  if (value.find('\r') == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\r') {
      out.push_back(value[i]);
    } else if (i + 1 >= value.size() || value[i + 1] != '\n') {
      out.push_back('\n');
    }
  }
  return out;
}

// Bytes that are never part of a white-space character: everything but the ASCII blanks (tab to
// carriage return, space) and 0xC2, 0xE1, 0xE2 and 0xE3, the only lead bytes of white space
// beyond ASCII. A continuation byte is reached only after a lead that is not one of those.
constexpr std::array<bool, 256> kRunByte = [] {
  std::array<bool, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = true;
  for (int b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xC2, 0xE1, 0xE2, 0xE3}) table[b] = false;
  return table;
}();

#if defined(__SSE2__)
// The bytes that are not run bytes, among the sixteen of X.
__m128i non_run_bytes(__m128i x) {
  const auto in_range = [](__m128i v, char low, char span) {
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(span)), shifted);
  };
  return _mm_or_si128(_mm_or_si128(in_range(x, 0x09, 4), _mm_cmpeq_epi8(x, _mm_set1_epi8(' '))),
                      _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xC2))),
                                   in_range(x, static_cast<char>(0xE1), 2)));
}

// Which of the sixteen bytes at P end a run: the bytes that are not run bytes, but for a space
// that a run byte follows (reads P[0..16]).
unsigned run_breaks(const char* p) {
  const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  const __m128i joining_space =
      _mm_andnot_si128(non_run_bytes(next), _mm_cmpeq_epi8(here, _mm_set1_epi8(' ')));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_andnot_si128(joining_space, non_run_bytes(here))));
}
#endif

template <typename OnStart>
std::optional<std::string> fragment_text(std::string_view html, OnStart&& on_start) {
  std::string out;
  out.reserve(html.size());
  bool pending_space = false;
  auto on_text = [&](std::string_view text) {
    std::size_t i = 0;
    const auto emit = [&](std::size_t from, std::size_t to) {
      if (pending_space && !out.empty()) out.push_back(' ');
      pending_space = false;
      out.append(text.data() + from, to - from);
    };
    while (i < text.size()) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (kRunByte[b]) {
        // A run of characters that cannot be white space goes in at once, and so do the single
        // spaces between such runs, which the joining would write back as they are.
        std::size_t end = i + 1;
#if defined(__SSE2__)
        while (end + 17 <= text.size()) {
          const unsigned breaks = run_breaks(text.data() + end);
          if (breaks != 0) {
            end += static_cast<std::size_t>(__builtin_ctz(breaks));
            break;
          }
          end += 16;
        }
#endif
        while (end < text.size()) {
          const auto c = static_cast<unsigned char>(text[end]);
          if (kRunByte[c]) {
            ++end;
          } else if (c == ' ' && end + 1 < text.size() &&
                     kRunByte[static_cast<unsigned char>(text[end + 1])]) {
            end += 2;
          } else {
            break;
          }
        }
        emit(i, end);
        i = end;
      } else if (b < 0x80) {
        pending_space = true;
        ++i;
      } else {
        const std::size_t start = i;
        if (is_white_space(next_scalar(text, i))) {
          pending_space = true;
        } else {
          emit(start, i);
        }
      }
    }
  };
  bool stopped = false;
  if (!walk(html, on_text, on_start, stopped)) return std::nullopt;
  return out;
}

// Offers the img elements of a walk to `visit` until it accepts one, or until an attribute holds
// a reference that only gumbo reads right.
class ImageSearch {
 public:
  explicit ImageSearch(const std::function<bool(const ImageAttributeLookup&)>& visit)
      : visit_(visit) {}

  // Looks at one start tag; true once the search is over.
  bool offer(const HtmlToken& token) {
    if (token.name != "img") return false;
    const ImageAttributeLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
      for (const auto& a : token.attributes) {
        if (a.name == name) {
          std::string value;
          if (!decode_html_text(a.value, true, value)) {
            bad_reference_ = true;
            return std::nullopt;
          }
          return without_carriage_returns(std::move(value));
        }
      }
      return std::nullopt;
    };
    accepted_ = visit_(lookup);
    return over();
  }

  bool over() const { return accepted_ || bad_reference_; }
  bool accepted() const { return accepted_ && !bad_reference_; }
  bool bad_reference() const { return bad_reference_; }

 private:
  const std::function<bool(const ImageAttributeLookup&)>& visit_;
  bool accepted_ = false;
  bool bad_reference_ = false;
};

}  // namespace

std::optional<std::string> fast_fragment_text(std::string_view html) {
  return fragment_text(html, [](const HtmlToken&) { return false; });
}

std::optional<std::string> fast_fragment_text(
    std::string_view html, const std::function<bool(const ImageAttributeLookup&)>& visit,
    bool& image_accepted) {
  ImageSearch search(visit);
  auto text = fragment_text(html, [&](const HtmlToken& token) {
    if (!search.over()) search.offer(token);
    return false;  // the text goes on past the image
  });
  image_accepted = search.accepted();
  return text;
}

bool fast_fragment_images(std::string_view html,
                          const std::function<bool(const ImageAttributeLookup&)>& visit) {
  bool stopped = false;
  ImageSearch search(visit);
  const bool complete = walk(
      html, [](std::string_view) {}, [&](const HtmlToken& token) { return search.offer(token); },
      stopped);
  if (search.bad_reference()) return false;
  return complete || stopped;
}

}  // namespace kavri::rss
