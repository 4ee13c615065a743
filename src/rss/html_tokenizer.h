// A fast tokenizer for HTML fragments by the HTML5 tokenization rules, used where gumbo's full
// tree building would cost too much: item texts and images of every feed entry, and the nesting
// guard in front of gumbo. It reports the tokens and leaves tree building to its callers, which
// fall back to gumbo for anything whose tree they cannot predict.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::rss {

struct HtmlAttribute {
  std::string name;        // lower-cased
  std::string_view value;  // raw, character references not yet decoded
};

enum class HtmlTokenKind {
  kText,  // raw character data (decode with decode_html_text unless `raw_text`)
  kStartTag,
  kEndTag,
  kComment,  // a comment or a bogus comment
  kDoctype,
  kEnd,
};

struct HtmlToken {
  HtmlTokenKind kind = HtmlTokenKind::kEnd;
  std::string name;  // tag name, lower-cased
  std::vector<HtmlAttribute> attributes;
  bool self_closing = false;
  std::string_view text;  // kText: the characters as written
  bool raw_text = false;  // kText from a script or style element: taken literally
  // A comment form whose end older parsers find differently, or a start tag that repeats an
  // attribute (gumbo then reads the tag's later attributes differently).
  bool unusual = false;
};

class HtmlTokenizer {
 public:
  explicit HtmlTokenizer(std::string_view input) : input_(input) {}

  // The next token; kEnd at the end of the input. After a start tag of a raw-text or RCDATA
  // element the caller says how its content is read with enter_text_element.
  const HtmlToken& next();

  // Reads the content of `name` up to its end tag: literally (script, style) or with character
  // references (title, textarea). The next token is its text (possibly empty), then the end tag.
  void enter_text_element(std::string_view name, bool decode_references);

  std::size_t position() const { return pos_; }

 private:
  bool read_tag(bool end_tag);
  void read_comment();
  void read_bogus_comment();

  std::string_view input_;
  std::size_t pos_ = 0;
  HtmlToken token_;
  std::string text_element_;  // set while the content of a raw-text element is pending
  bool text_element_decodes_ = false;
  bool pending_end_tag_ = false;
};

// Decodes the character references of `raw` into `out`. Returns false when a reference is met
// whose meaning differs between parsers (legacy references without ";", numeric references to
// code points the parser replaces): callers then leave the fragment to gumbo.
bool decode_html_text(std::string_view raw, bool in_attribute, std::string& out);

// The UTF-8 text of the named character reference `name` (with its ";"), or empty.
std::string_view lookup_html_entity(std::string_view name);

// The longest named reference at the start of `text` (without the "&"): its length, 0 when none.
std::size_t longest_html_entity(std::string_view text, std::string_view& replacement);

}  // namespace kavri::rss
