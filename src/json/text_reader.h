// The reader of JSON text: one pass over UTF-8 bytes, with the exact syntax errors and positions
// that KAVRI's messages carry. Record readers (record.h) and the value parser (parse.h) are built
// on its pieces; most callers want those, not this class.
//
// Positions: an error carries the line (from 1) and the column in bytes (from 1) of the character
// at which the reader stopped within its line. Errors found on a character already read point at
// it ("here"); errors found on the next, unread character point at that ("at peek"); at the end of
// the text both point at the last character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::json {

// A number as the text gave it: an integer that fits 64 bits keeps its integer kind (a
// non-negative one is unsigned), anything else is a double. "-0" is the double -0.0.
struct Number {
  enum class Kind : std::uint8_t { kUint, kInt, kDouble };
  Kind kind = Kind::kUint;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0.0;
};

std::string describe_number(const Number& number);

// How many elements the array whose "[" stands at OFFSET holds, as a checked skip counted them.
struct ListLength {
  std::size_t offset = 0;
  std::size_t count = 0;
  friend bool operator==(const ListLength&, const ListLength&) = default;
};

class TextReader {
 public:
  // Arrays and objects nest at most this many levels minus one; opening the 128th fails.
  static constexpr int kNestingBudget = 128;
  // From this size on the whole text's UTF-8 is checked at once, at its first non-ASCII string.
  static constexpr std::size_t kWholeTextCheck = 4096;
  // A checked skip that counts lists notes those of at least this many elements.
  static constexpr std::size_t kCountedList = 16;

  explicit TextReader(std::string_view text) : TextReader(text, 0) {}
  // A text that stood DEPTH containers deep in the text it was cut from: its nesting has that
  // much less budget, so that it is refused exactly where the whole text would have been.
  TextReader(std::string_view text, int depth);
  // For a text already known to be valid UTF-8 (one that a reader took whole): its strings
  // need no check of their own.
  void trust_utf8() { utf8_checked_ = true; }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // ---- Position
  // Skips space, tab, line feed and carriage return; gives the next byte or -1 at the end.
  int skip_white_space();
  int peek() const {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }
  void eat() { ++index_; }
  std::size_t offset() const { return index_; }
  std::string_view text() const { return text_; }
  // How many arrays and objects are open around the position.
  int depth() const { return kNestingBudget - budget_; }

  // ---- Failure: the first failure is kept; each of these returns false for `return fail...`.
  bool fail_here(std::string reason);
  bool fail_at_peek(std::string reason);
  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }
  std::size_t error_line() const;
  std::size_t error_column() const;
  // The reason followed by " at line L column C".
  std::string message() const;

  // ---- Scalars. Each expects the reader at the value's first character unless said otherwise.
  // The rest of null, true or false after its first letter, which has been eaten.
  bool parse_ident(std::string_view rest);
  // A string whose opening quote has been eaten, into OUT (replaced).
  bool parse_string(std::string& out);
  // The same, as a view that lives until the next call on this reader.
  bool parse_string_view(std::string_view& out);
  // A number at its "-" or first digit.
  bool parse_number(Number& out);
  // Skips one well-formed value of any depth, without recursion and without nesting budget.
  bool skip_value() { return skip_value(false, nullptr); }
  // Skips one value, refusing all that the value parser refuses: the nesting budget is spent on
  // its arrays and objects, and its numbers must convert.
  bool skip_value_checked() { return skip_value(true, nullptr); }
  // The same, noting in LENGTHS (appended, in the order of their offsets) the lists of at least
  // kCountedList elements, so that a later reader of the same text can size them at once.
  bool skip_value_checked(std::vector<ListLength>& lengths) { return skip_value(true, &lengths); }

  // ---- Containers (the protocol the record readers follow).
  // Spends one unit of the nesting budget before an array or object is opened.
  bool enter_nested();
  void leave_nested() { ++budget_; }
  // After "[": 1 when an element starts at the next character, 0 at the closing "]" (not eaten),
  // -1 on failure. FIRST is true before the first element and is updated.
  int next_element(bool& first);
  // After "{": 1 when a key's opening quote is next (not eaten), 0 at "}" (not eaten), -1.
  int next_key(bool& first);
  bool parse_colon();
  // The closing "]" or "}" after the last element or member a reader wanted.
  bool end_array();
  bool end_object();
  // Only white space may be left.
  bool end_of_text();

  // ---- Sizing lists. A list read from text does not know its length; growing it by doubling
  // moves every element about once more and touches memory twice its size. When its first
  // element took FIRST_BYTES of text, this guesses the whole list from the text left, so that
  // the list is reserved once: the number of ELEMENT_SIZE elements to reserve, or 0. The guesses
  // of one reader that are held at a time reserve at most twice as many bytes as the text has;
  // a list that came out shorter than its guess gives the rest back.
  std::size_t guess_list_length(std::size_t first_bytes, std::size_t element_size);
  void give_back_guess(std::size_t bytes) { guess_budget_ += bytes; }
  // Lists whose lengths a checked skip over this text counted (offsets in this text). They must
  // outlive the reader.
  void know_list_lengths(std::span<const ListLength> lengths) { known_lengths_ = lengths; }
  // For the list whose "[" stands at OFFSET: the number of ELEMENT_SIZE elements to reserve when
  // its length is known, or 0. Spends the same budget as the guesses.
  std::size_t known_list_length(std::size_t offset, std::size_t element_size);

  // Reads the scalar that stands next (or looks at the bracket) and fails with "invalid type:
  // {found}, expected {expected}"; a character that starts no value gives "expected value".
  bool fail_invalid_type(std::string_view expected);

 private:
  bool skip_value(bool checked, std::vector<ListLength>* lengths);
  bool scan_string(std::string* out, bool keep);
  bool valid_string_utf8(std::size_t from, std::size_t to);
  std::size_t find_string_end(std::size_t backslash) const;
  bool parse_escape(std::string* out);
  bool decode_hex_escape(std::uint32_t& out);
  bool parse_integer(bool positive, std::size_t start, Number& out, bool convert);
  bool parse_fraction_and_exponent(bool positive, std::size_t start, bool nonzero, Number& out,
                                   bool convert);
  bool finish_double(bool positive, std::size_t start, Number& out, bool convert);
  std::size_t find_string_special(std::size_t from, bool* high) const;

  std::string_view text_;
  std::size_t index_ = 0;
  int budget_ = kNestingBudget;
  std::string scratch_;
  // Where the last parse_string_view result lies when it needed no unescaping.
  std::size_t scratch_view_begin_ = 0;
  std::size_t scratch_view_length_ = 0;
  bool scratch_view_borrowed_ = false;
  std::string skip_stack_;
  // For a counting skip: the "[" offset and commas so far of each open array.
  std::vector<ListLength> open_lists_;
  std::span<const ListLength> known_lengths_;
  std::size_t guess_budget_ = 2 * text_.size();
  // Whether the whole text is valid UTF-8, so that no string needs its own check.
  bool utf8_checked_ = false;
  bool whole_text_tried_ = false;
  bool failed_ = false;
  std::string reason_;
  std::size_t error_index_ = 0;
};

}  // namespace kavri::json
