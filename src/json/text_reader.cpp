/*
 * Reads JSON text in one forward pass, with index_ as the shared position that each method moves
 * on. Callers look at the next byte, eat an opening bracket or quote, then call the method for
 * what follows; lists and objects are walked by next_element or next_key and closed by end_array
 * or end_object. Failure is a false or -1 return, with the reason and position of the first error
 * kept in the reader for message(). skip_value walks a whole value without building it, and can
 * note array lengths that known_list_length later hands out as allocation hints.
 */
#include "json/text_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/hex.h"
#include "base/utf8.h"
#include "json/messages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavri::json {

// Reads just the field that kind selects, since parsing a number sets no other.
std::string describe_number(const Number& number) {
  switch (number.kind) {
    case Number::Kind::kUint:
      return describe_uint(number.u);
    case Number::Kind::kInt:
      return describe_int(number.i);
    case Number::Kind::kDouble:
      return describe_double(number.d);
  }
  return {};
}

namespace {

// peek() answers -1 at the end of the text, which is no digit.
bool is_digit(int c) { return c >= 0 && is_ascii_digit(static_cast<char>(c)); }

// The power of ten of the leading digit of a decimal number text, to tell overflow from
// underflow when the conversion reports a value out of range.
std::int64_t decimal_magnitude(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::int64_t integer_digits = 0;
  bool seen_nonzero = false;
  while (i < text.size() && is_digit(text[i])) {
    if (text[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++integer_digits;
    ++i;
  }
  std::int64_t leading_fraction_zeros = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!seen_nonzero) {
        if (text[i] == '0') {
          ++leading_fraction_zeros;
        } else {
          seen_nonzero = true;
        }
      }
      ++i;
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    while (i < text.size() && is_digit(text[i])) {
      // Once the exponent has reached a thousand million, further digits are dropped, so no length
      // of text can overflow the sum below, and the sign of the result is already decided.
      if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  return integer_digits > 0 ? integer_digits - 1 + exponent : exponent - leading_fraction_zeros - 1;
}

}  // namespace

// A reader that starts inside DEPTH open containers gets that much less nesting budget, so the
// limit holds for the document as a whole.
TextReader::TextReader(std::string_view text, int depth)
    : text_(text), budget_(kNestingBudget - depth) {}

bool TextReader::valid_string_utf8(std::size_t from, std::size_t to) {
  // Quotes and backslashes never occur inside a multi-byte sequence, so in a valid text every
  // string is valid too; one pass over a large text is cheaper than one call per string. It is
  // made at the first string that needs it, so that an ASCII text or a trusted one never pays
  // it. A text with a fault keeps the checks string by string, which find the first faulty one.
  if (!whole_text_tried_ && text_.size() >= kWholeTextCheck) {
    // Set before the check, so a faulty text is scanned as a whole once and not again for each
    // string.
    whole_text_tried_ = true;
    utf8_checked_ = is_valid_utf8(text_);
    if (utf8_checked_) return true;
  }
  return is_valid_utf8(text_.substr(from, to - from));
}

// Returns the next byte without eating it. The cast to unsigned keeps bytes from 0x80 up positive,
// so none is mistaken for the -1 that marks the end.
int TextReader::skip_white_space() {
  const std::size_t n = text_.size();
  while (index_ < n) {
    const char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      return static_cast<unsigned char>(c);
    }
    ++index_;
  }
  return -1;
}

// For errors at a byte already eaten: index_ is then just past it. Only the first error is kept,
// so callers on the way out may fail again without hiding the cause. The result is false, so it
// can be returned directly.
bool TextReader::fail_here(std::string reason) {
  if (!failed_) {
    failed_ = true;
    reason_ = std::move(reason);
    error_index_ = index_;
  }
  return false;
}

// For errors at a byte seen but not yet eaten: the position is moved past it, so both kinds of
// error count alike. In "[1 2]" the 2 is at index 3 and the error index is 4, which gives column
// 4. At the end of the text it stays at the end.
bool TextReader::fail_at_peek(std::string reason) {
  if (!failed_) {
    failed_ = true;
    reason_ = std::move(reason);
    error_index_ = index_ + 1 < text_.size() ? index_ + 1 : text_.size();
  }
  return false;
}

// Counts lines from the start of the text, a cost paid when a message is asked for and not while
// parsing.
std::size_t TextReader::error_line() const {
  std::size_t line = 1;
  for (std::size_t i = 0; i < error_index_; ++i) {
    if (text_[i] == '\n') ++line;
  }
  return line;
}

std::size_t TextReader::error_column() const {
  const std::size_t newline = text_.substr(0, error_index_).rfind('\n');
  const std::size_t start_of_line = newline == std::string_view::npos ? 0 : newline + 1;
  return error_index_ - start_of_line;
}

std::string TextReader::message() const {
  std::string out = reason_;
  out += " at line ";
  out += std::to_string(error_line());
  out += " column ";
  out += std::to_string(error_column());
  return out;
}

// The caller has eaten the first letter and passes the remaining ones. It does not look at what
// follows the word; "nullx" fails later, at the x.
bool TextReader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
    const char c = text_[index_++];
    if (c != expected) return fail_here("expected ident");
  }
  return true;
}

// Returns the index of the next quote, backslash or control character, or the text size when there
// is none. HIGH is set when a byte from 0x80 up lies before that index and is never cleared here,
// so the caller must start it at false.
std::size_t TextReader::find_string_special(std::size_t from, bool* high) const {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  while (i + 16 <= n) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // SSE2 has no unsigned byte comparison, so control characters are found by the minimum: min(x,
    // 0x1F) equals x exactly when x is at most 0x1F.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                     _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    if (mask != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
      // Bytes after the stop belong to something else and must not set HIGH. With the stop at k =
      // 5 the mask is 0b11111, which keeps the five bytes before it.
      if (static_cast<unsigned>(_mm_movemask_epi8(x)) & ((1u << k) - 1)) *high = true;
      return i + k;
    }
    if (_mm_movemask_epi8(x) != 0) *high = true;
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\' || c < 0x20) return i;
    if (c >= 0x80) *high = true;
  }
  return n;
}

bool TextReader::decode_hex_escape(std::uint32_t& out) {
  if (index_ + 4 > text_.size()) {
    index_ = text_.size();
    return fail_here("EOF while parsing a string");
  }
  std::uint32_t value = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_digit_value(text_[index_ + static_cast<std::size_t>(k)]);
    if (digit < 0) ok = false;
    value = (value << 4) | static_cast<std::uint32_t>(digit & 0xF);
  }
  index_ += 4;
  if (!ok) return fail_here("invalid escape");
  out = value;
  return true;
}

// Called with the backslash eaten. OUT may be null, and then the escape is checked just as
// strictly but nothing is stored.
bool TextReader::parse_escape(std::string* out) {
  if (index_ >= text_.size()) return fail_here("EOF while parsing a string");
  const char c = text_[index_++];
  char decoded;
  switch (c) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u': {
      std::uint32_t first;
      if (!decode_hex_escape(first)) return false;
      if (first >= 0xDC00 && first <= 0xDFFF) {
        return fail_here("lone leading surrogate in hex escape");
      }
      if (first < 0xD800 || first > 0xDBFF) {
        if (out != nullptr) append_utf8(*out, first);
        return true;
      }
      // A leading surrogate must be followed by the escape of a trailing one.
      for (const char expected : {'\\', 'u'}) {
        if (index_ >= text_.size()) return fail_here("EOF while parsing a string");
        if (text_[index_++] != expected) return fail_here("unexpected end of hex escape");
      }
      std::uint32_t second;
      if (!decode_hex_escape(second)) return false;
      if (second < 0xDC00 || second > 0xDFFF) {
        return fail_here("lone leading surrogate in hex escape");
      }
      if (out != nullptr) {
        // Each half carries ten bits. For D834 DD1E: 0x34 << 10 is 0xD000, with 0x11E it is
        // 0xD11E, and adding 0x10000 gives U+1D11E.
        append_utf8(*out, (((first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000);
      }
      return true;
    }
    default:
      return fail_here("invalid escape");
  }
  if (out != nullptr) out->push_back(decoded);
  return true;
}

// With KEEP and OUT, OUT receives the text; with KEEP alone the text stays in place or, when it
// had escapes, in the scratch buffer (parse_string_view); without KEEP nothing is kept.
bool TextReader::scan_string(std::string* out, bool keep) {
  // START moves past each escape and marks the piece not yet copied; BEGIN stays at the first byte
  // after the opening quote, for the view of a string without escapes.
  std::size_t start = index_;
  const std::size_t begin = index_;
  bool escaped = false;
  bool bad_utf8 = false;
  std::string* buffer = out != nullptr ? out : &scratch_;
  const bool copy_always = out != nullptr;
  for (;;) {
    bool high = false;
    const std::size_t i = find_string_special(index_, &high);
    // The fault is only noted here and reported at the closing quote, so a bad escape, a control
    // character or a missing end later in the same string is reported instead.
    if (high && !utf8_checked_ && !valid_string_utf8(start, i)) bad_utf8 = true;
    index_ = i;
    if (i == text_.size()) return fail_here("EOF while parsing a string");
    const char c = text_[i];
    if (c == '"') {
      if (keep && (copy_always || escaped)) buffer->append(text_.data() + start, i - start);
      index_ = i + 1;
      if (bad_utf8) return fail_here("invalid unicode code point");
      if (keep && !copy_always && !escaped) {
        // The caller reads the view straight from the text.
        scratch_view_begin_ = begin;
        scratch_view_length_ = i - begin;
        scratch_view_borrowed_ = true;
      } else if (keep && !copy_always) {
        scratch_view_borrowed_ = false;
      }
      return true;
    }
    if (c == '\\') {
      if (keep) {
        // The scratch buffer still holds the previous string, so it is emptied at the first
        // escape. With OUT, parse_string has cleared it already.
        if (!escaped && !copy_always) buffer->clear();
        // The decoded text is never longer than the rest of the string's text: one allocation,
        // where appending piece by piece would grow the buffer again and again.
        if (!escaped && copy_always) buffer->reserve(find_string_end(i) - start);
        buffer->append(text_.data() + start, i - start);
      }
      escaped = true;
      index_ = i + 1;
      if (!parse_escape(keep ? buffer : nullptr)) return false;
      start = index_;
      continue;
    }
    index_ = i + 1;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// Steps over the backslash and the byte after it, so an escaped quote does not end the search. The
// minimum keeps a backslash at the very end from leading past the text. It may also stop at a
// control character, which does no harm because the result just sizes a reservation.
std::size_t TextReader::find_string_end(std::size_t backslash) const {
  std::size_t i = backslash;
  bool ignored = false;
  while (i < text_.size() && text_[i] == '\\') {
    i = find_string_special(std::min(i + 2, text_.size()), &ignored);
  }
  return i;
}

bool TextReader::parse_string(std::string& out) {
  out.clear();
  return scan_string(&out, true);
}

// The view points either into the text or into scratch_. In the second case the next string with
// an escape read this way overwrites it, so use or copy it before reading on.
bool TextReader::parse_string_view(std::string_view& out) {
  if (!scan_string(nullptr, true)) return false;
  out = scratch_view_borrowed_ ? text_.substr(scratch_view_begin_, scratch_view_length_)
                               : std::string_view(scratch_);
  return true;
}

// START includes the minus sign, because finish_double converts the text again from there.
bool TextReader::parse_number(Number& out) {
  const std::size_t start = index_;
  bool positive = true;
  if (peek() == '-') {
    eat();
    positive = false;
  }
  return parse_integer(positive, start, out, true);
}

// Starts after any minus sign. Integers that fit are built from the digits directly; larger ones
// and those with a fraction or exponent go to finish_double. With CONVERT false the syntax is
// still checked, but a double gets no value and is not refused for its size.
bool TextReader::parse_integer(bool positive, std::size_t start, Number& out, bool convert) {
  if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
  const char first = text_[index_++];
  std::uint64_t significand = 0;
  bool overflow = false;
  bool nonzero = false;
  if (first == '0') {
    // A leading zero must stand alone: "01" is refused here, at the 1.
    if (is_digit(peek())) return fail_at_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    nonzero = true;
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      ++index_;
      if (!overflow) {
        // Tests before multiplying, so the product cannot wrap. With 1844674407370955161 so far, a
        // 5 passes and gives 2^64-1 while a 6 overflows. The loop then still eats the remaining
        // digits, so that finish_double sees the whole number.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
    }
  } else {
    return fail_here("invalid number");
  }
  const int next = peek();
  if (next == '.' || next == 'e' || next == 'E') {
    return parse_fraction_and_exponent(positive, start, nonzero, out, convert);
  }
  if (overflow) return finish_double(positive, start, out, convert);
  if (positive) {
    out.kind = Number::Kind::kUint;
    out.u = significand;
  } else if (significand == 0) {
    out.kind = Number::Kind::kDouble;
    out.d = -0.0;
  } else if (significand <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
    out.kind = Number::Kind::kInt;
    // Subtracting in unsigned arithmetic also works for 2^63, whose negative fits in int64_t
    // though it does not itself.
    out.i = static_cast<std::int64_t>(0 - significand);
  } else {
    return finish_double(positive, start, out, convert);
  }
  return true;
}

// NONZERO tells whether any digit before the exponent differs from 0. It decides what a huge
// exponent means: "0e99999999999" is zero, while "1e99999999999" is out of range.
bool TextReader::parse_fraction_and_exponent(bool positive, std::size_t start, bool nonzero,
                                             Number& out, bool convert) {
  if (peek() == '.') {
    eat();
    int count = 0;
    while (is_digit(peek())) {
      if (text_[index_] != '0') nonzero = true;
      eat();
      ++count;
    }
    if (count == 0) {
      return fail_at_peek(peek() >= 0 ? "invalid number" : "EOF while parsing a value");
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    eat();
    bool positive_exponent = true;
    if (peek() == '+') {
      eat();
    } else if (peek() == '-') {
      eat();
      positive_exponent = false;
    }
    if (index_ >= text_.size()) return fail_here("EOF while parsing a value");
    const char first = text_[index_++];
    if (!is_digit(first)) return fail_here("invalid number");
    std::int64_t exponent = first - '0';
    bool exponent_overflow = false;
    while (is_digit(peek())) {
      const int digit = text_[index_] - '0';
      eat();
      if (exponent_overflow) continue;
      exponent = exponent * 10 + digit;
      // Stopping at the 32-bit limit keeps the int64_t product from overflowing. Later digits are
      // still eaten but no longer counted.
      if (exponent > std::numeric_limits<std::int32_t>::max()) {
        if (nonzero && positive_exponent && convert) return fail_here("number out of range");
        exponent_overflow = true;
      }
    }
    if (exponent_overflow) {
      out.kind = Number::Kind::kDouble;
      // Reached with a zero significand, a hugely negative exponent or no conversion wanted. The
      // sign is kept, so "-1e-99999999999" gives -0.0.
      out.d = positive ? 0.0 : -0.0;
      return true;
    }
  }
  return finish_double(positive, start, out, convert);
}

bool TextReader::finish_double(bool positive, std::size_t start, Number& out, bool convert) {
  out.kind = Number::Kind::kDouble;
  if (!convert) return true;
  const char* first = text_.data() + start;
  const char* last = text_.data() + index_;
  double value = 0.0;
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike and leaves VALUE alone. "1e400" has
    // magnitude 400 and fails; "1e-400" has -400 and becomes a signed zero.
    if (decimal_magnitude(std::string_view(first, static_cast<std::size_t>(last - first))) > 0) {
      return fail_here("number out of range");
    }
    value = positive ? 0.0 : -0.0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return fail_here("invalid number");
  }
  out.d = value;
  return true;
}

// Suggests how many elements to reserve, taking the rest of the text as elements of the first
// one's size: 200 bytes with 1000 left gives 1 + 5 = 6. A 0 means no hint.
std::size_t TextReader::guess_list_length(std::size_t first_bytes, std::size_t element_size) {
  // Small elements are cheap to move, and a short first element says little about the rest.
  constexpr std::size_t kWorthGuessing = 128;
  if (first_bytes < kWorthGuessing || element_size == 0) return 0;
  const std::size_t left = text_.size() - index_;
  std::size_t count = 1 + left / first_bytes;
  // Hints from here and from known_list_length draw on the same guess_budget_, so nested lists
  // cannot each reserve for the whole remaining text.
  count = std::min(count, guess_budget_ / element_size);
  guess_budget_ -= count * element_size;
  return count;
}

// OFFSET must be the index of the opening bracket, as skip_value notes it. The binary search
// relies on known_lengths_ being sorted by offset.
std::size_t TextReader::known_list_length(std::size_t offset, std::size_t element_size) {
  const auto known =
      std::lower_bound(known_lengths_.begin(), known_lengths_.end(), offset,
                       [](const ListLength& length, std::size_t at) { return length.offset < at; });
  if (known == known_lengths_.end() || known->offset != offset || element_size == 0) return 0;
  const std::size_t count = std::min(known->count, guess_budget_ / element_size);
  guess_budget_ -= count * element_size;
  return count;
}

// A budget of N allows N - 1 containers open at once. Each success must be paired with
// leave_nested; a refusal gives its unit back itself. Call it before eating the bracket, so the
// error points there.
bool TextReader::enter_nested() {
  if (--budget_ == 0) {
    ++budget_;
    return fail_at_peek("recursion limit exceeded");
  }
  return true;
}

// Returns 1 when an element is to be read, 0 at the closing bracket, which is left for end_array,
// and -1 after an error. FIRST must start as true. In "[,1]" the comma is handed on as if it began
// an element, so the value's own parser refuses it.
int TextReader::next_element(bool& first) {
  int c = skip_white_space();
  if (c == ']') return 0;
  if (c == ',' && !first) {
    eat();
    c = skip_white_space();
  } else if (c < 0) {
    fail_at_peek("EOF while parsing a list");
    return -1;
  } else if (first) {
    first = false;
  } else {
    fail_at_peek("expected `,` or `]`");
    return -1;
  }
  if (c == ']') {
    fail_at_peek("trailing comma");
    return -1;
  }
  if (c < 0) {
    fail_at_peek("EOF while parsing a value");
    return -1;
  }
  return 1;
}

// Works as next_element does, but also insists on a quote. That quote is not eaten on a return of
// 1, and the caller must eat it before reading the key.
int TextReader::next_key(bool& first) {
  int c = skip_white_space();
  if (c == '}') return 0;
  if (c == ',' && !first) {
    eat();
    c = skip_white_space();
  } else if (c < 0) {
    fail_at_peek("EOF while parsing an object");
    return -1;
  } else if (first) {
    first = false;
  } else {
    fail_at_peek("expected `,` or `}`");
    return -1;
  }
  if (c == '"') return 1;
  if (c == '}') {
    fail_at_peek("trailing comma");
  } else if (c < 0) {
    fail_at_peek("EOF while parsing a value");
  } else {
    fail_at_peek("key must be a string");
  }
  return -1;
}

bool TextReader::parse_colon() {
  const int c = skip_white_space();
  if (c == ':') {
    eat();
    return true;
  }
  return fail_at_peek(c < 0 ? "EOF while parsing an object" : "expected `:`");
}

// Also serves a caller that stops before the list is used up: a comma then means either a trailing
// comma or more elements than wanted, and the byte after it tells which.
bool TextReader::end_array() {
  const int c = skip_white_space();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    return fail_at_peek(skip_white_space() == ']' ? "trailing comma" : "trailing characters");
  }
  return fail_at_peek(c < 0 ? "EOF while parsing a list" : "trailing characters");
}

bool TextReader::end_object() {
  const int c = skip_white_space();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return fail_at_peek("trailing comma");
  return fail_at_peek(c < 0 ? "EOF while parsing an object" : "trailing characters");
}

// Needed after the outermost value, since the value methods stop at its end and ignore what
// follows.
bool TextReader::end_of_text() {
  if (skip_white_space() >= 0) return fail_at_peek("trailing characters");
  return true;
}

// Reads a scalar in full so the message can name it, and a syntax error inside it is reported in
// place of the type error. Arrays and objects are named by their bracket alone and not entered.
// The result is false on every path.
bool TextReader::fail_invalid_type(std::string_view expected) {
  switch (peek()) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      return fail_here(invalid_type("null", expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      return fail_here(invalid_type(describe_bool(true), expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      return fail_here(invalid_type(describe_bool(false), expected));
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      Number number;
      if (!parse_number(number)) return false;
      return fail_here(invalid_type(describe_number(number), expected));
    }
    case '"': {
      eat();
      std::string_view text;
      if (!parse_string_view(text)) return false;
      return fail_here(invalid_type(describe_string(text), expected));
    }
    case '[':
      return fail_here(invalid_type("sequence", expected));
    case '{':
      return fail_here(invalid_type("map", expected));
    default:
      return fail_at_peek("expected value");
  }
}

// Skips one value and leaves index_ just after it. CHECKED adds the nesting limit and number
// ranges to the syntax checks. With LENGTHS, arrays of at least kCountedList elements are
// appended, and entries already there are left alone.
bool TextReader::skip_value(bool checked, std::vector<ListLength>* lengths) {
  // The open containers, innermost last: '[' or '{'. Kept on the heap, so depth costs no stack.
  skip_stack_.clear();
  // A checked skip spends the budget on every container, empty ones too, as the parser does.
  const auto close = [&] {
    if (checked) leave_nested();
    skip_stack_.pop_back();
  };
  // A counting skip follows each open array's commas; an array closes after its inner ones, so
  // the lengths it notes are sorted once at the end.
  const std::size_t first_length = lengths != nullptr ? lengths->size() : 0;
  open_lists_.clear();
  const auto close_list = [&](bool empty) {
    close();
    if (lengths == nullptr) return;
    ListLength list = open_lists_.back();
    open_lists_.pop_back();
    // Commas were counted, and a list that is not empty has one element more: "[1,2,3]" has two
    // commas and three elements.
    if (!empty) ++list.count;
    if (list.count >= kCountedList) lengths->push_back(list);
  };
  for (;;) {
    // A value starts here.
    int c = skip_white_space();
    switch (c) {
      case -1:
        return fail_at_peek("EOF while parsing a value");
      case 'n':
        eat();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        eat();
        if (!scan_string(nullptr, false)) return false;
        break;
      case '[':
        if (checked && !enter_nested()) return false;
        // Noted before the bracket is eaten, so the offset is that of the bracket itself.
        if (lengths != nullptr) open_lists_.push_back({index_, 0});
        eat();
        skip_stack_.push_back('[');
        c = skip_white_space();
        if (c == ']') {
          eat();
          close_list(true);
          break;
        }
        if (c < 0) return fail_at_peek("EOF while parsing a list");
        continue;
      case '{':
        if (checked && !enter_nested()) return false;
        eat();
        skip_stack_.push_back('{');
        c = skip_white_space();
        if (c == '}') {
          eat();
          close();
          break;
        }
        if (c != '"')
          return fail_at_peek(c < 0 ? "EOF while parsing an object" : "key must be a string");
        eat();
        if (!scan_string(nullptr, false) || !parse_colon()) return false;
        // The key and colon are done, so the outer loop goes round to read the member's value.
        // After an opening bracket with an element behind it, the same happens.
        continue;
      default:
        if (c == '-' || is_digit(c)) {
          Number ignored;
          const std::size_t start = index_;
          bool positive = true;
          if (c == '-') {
            eat();
            positive = false;
          }
          if (!parse_integer(positive, start, ignored, checked)) return false;
          break;
        }
        return fail_at_peek("expected value");
    }
    // A value ended: close what it ends, or move on to the next element or member.
    for (;;) {
      if (skip_stack_.empty()) {
        if (lengths != nullptr) {
          // In "[[1],[2]]" the inner arrays close first, so offsets arrive as 1, 5, 0 if all are
          // counted. Only entries added by this call are sorted.
          std::sort(lengths->begin() + static_cast<std::ptrdiff_t>(first_length), lengths->end(),
                    [](const ListLength& a, const ListLength& b) { return a.offset < b.offset; });
        }
        return true;
      }
      c = skip_white_space();
      if (skip_stack_.back() == '[') {
        if (c == ']') {
          eat();
          close_list(false);
          continue;
        }
        if (c == ',') {
          if (lengths != nullptr) ++open_lists_.back().count;
          eat();
          c = skip_white_space();
          if (c == ']') return fail_at_peek("trailing comma");
          // A text that ends after the comma also leaves here, and the outer loop reports the
          // missing value.
          break;
        }
        return fail_at_peek(c < 0 ? "EOF while parsing a list" : "expected `,` or `]`");
      }
      if (c == '}') {
        eat();
        close();
        continue;
      }
      if (c == ',') {
        eat();
        c = skip_white_space();
        if (c == '"') {
          eat();
          if (!scan_string(nullptr, false) || !parse_colon()) return false;
          break;
        }
        if (c == '}') return fail_at_peek("trailing comma");
        return fail_at_peek(c < 0 ? "EOF while parsing a value" : "key must be a string");
      }
      return fail_at_peek(c < 0 ? "EOF while parsing an object" : "expected `,` or `}`");
    }
  }
}

}  // namespace kavri::json
