/*
 * Turns values into JSON text appended to a string the caller owns. The Writer keeps one flag per
 * open container; before_value and key use it to place commas and line breaks, and after_key_
 * tells the value after a key that its separator is already written. Scalars then go through the
 * free append functions, which also work alone. The string functions share one escape table, so
 * the size computed ahead matches what is written.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/hex.h"
#include "json/value.h"

namespace kavri::json {
namespace {

// 0: written as is; 'u': \u00XX; otherwise the letter after the backslash.
constexpr auto kEscapes = [] {
  // The struct lets the lambda return the table by value, which a bare array would not allow.
  struct Table {
    char code[256] = {};
  } table;
  // Must come first: the lines below replace some of these codes with short escapes.
  for (int c = 0; c < 0x20; ++c) table.code[c] = 'u';
  table.code[0x08] = 'b';
  table.code[0x09] = 't';
  table.code[0x0A] = 'n';
  table.code[0x0C] = 'f';
  table.code[0x0D] = 'r';
  table.code[0x22] = '"';
  table.code[0x5C] = '\\';
  return table;
}();

}  // namespace

// Plain bytes are gathered into runs and copied in one append; RUN is where the pending run
// starts. For a"b the run a goes out, then the escape, then b after the loop.
void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // char may be signed, so without the cast a non-ASCII byte could give a negative index.
    const char code = kEscapes.code[static_cast<unsigned char>(p[i])];
    if (code == 0) continue;
    out.append(p + run, i - run);
    run = i + 1;
    out.push_back('\\');
    if (code == 'u') {
      const auto c = static_cast<unsigned char>(p[i]);
      const char hex[5] = {'u', '0', '0', kLowerHexDigits[c >> 4], kLowerHexDigits[c & 0xF]};
      out.append(hex, 5);
    } else {
      out.push_back(code);
    }
  }
  out.append(p + run, n - run);
  out.push_back('"');
}

std::size_t escaped_size(std::string_view text) {
  std::size_t size = text.size();
  for (const char byte : text) {
    const char code = kEscapes.code[static_cast<unsigned char>(byte)];
    if (code != 0) size += code == 'u' ? 5 : 1;
  }
  return size;
}

// Nothing checks the room at TO: it takes escaped_size(text) plus two quotes. The opening quote is
// written before TEXT is read, so within a shared buffer it needs a byte of room as well. A text
// of one quote mark placed two bytes after TO just fits: its byte is read, then overwritten by the
// second half of its escape.
char* write_string_at(char* to, std::string_view text) {
  *to++ = '"';
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Held in a local because the writes below may cover its place in the buffer.
    const auto c = static_cast<unsigned char>(p[i]);
    const char code = kEscapes.code[c];
    if (code == 0) continue;
    // The run may overlap its new place; the escape is written only once C has been read.
    if (i > run) std::memmove(to, p + run, i - run);
    to += i - run;
    run = i + 1;
    *to++ = '\\';
    if (code == 'u') {
      const char hex[5] = {'u', '0', '0', kLowerHexDigits[c >> 4], kLowerHexDigits[c & 0xF]};
      std::memcpy(to, hex, 5);
      to += 5;
    } else {
      *to++ = code;
    }
  }
  // The guard also keeps an empty view, whose data may be null, away from memmove.
  if (n > run) std::memmove(to, p + run, n - run);
  to += n - run;
  *to++ = '"';
  return to;
}

void append_double(std::string& out, double number) {
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  if (number == 0.0) {
    // -0.0 compares equal to 0.0, so the sign bit has to be asked for.
    out += std::signbit(number) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits, then laid out as the number form asks.
  char buffer[64];
  // Without a precision argument to_chars gives the fewest digits that read back exactly:
  // 1250000.0 comes as 1.25e+06.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  const char* p = buffer;
  const char* end = result.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  // Shortest round-trip output has at most 17 significant digits, so they fit.
  char digits[32];
  int length = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[length++] = *p;
    ++p;
  }
  int exponent = 0;
  // P stands at the 'e'. from_chars accepts a minus sign but not a plus, so a plus is stepped
  // over.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  // The value is 0.DIGITS x 10^point.
  const int point = exponent + 1;
  // 1.25e+06 has digits 125 and point 7: four zeros are added, giving 1250000.0. 123.45 has point
  // 3, so the digits are split after the third. 1e16 has point 17 and takes the exponent form.
  if (point > 0 && point <= 16) {
    if (length <= point) {
      out.append(digits, static_cast<std::size_t>(length));
      out.append(static_cast<std::size_t>(point - length), '0');
      out += ".0";
    } else {
      out.append(digits, static_cast<std::size_t>(point));
      out.push_back('.');
      out.append(digits + point, static_cast<std::size_t>(length - point));
    }
  } else if (point > -5 && point <= 0) {
    // 1e-5 has exponent -5 and point -4, so four zeros go before the digit: 0.00001. 1e-6 has
    // point -5 and falls through to the exponent form.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, static_cast<std::size_t>(length));
  } else {
    // The exponent is written anew because to_chars pads it to two digits: 1.5e-07 becomes 1.5e-7.
    // A single digit gets no decimal point, as in 1e+16.
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits + 1, static_cast<std::size_t>(length - 1));
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    char exp_text[8];
    const auto exp_end =
        std::to_chars(exp_text, exp_text + sizeof exp_text, exponent < 0 ? -exponent : exponent);
    out.append(exp_text, exp_end.ptr);
  }
}

std::string format_double(double number) {
  std::string out;
  append_double(out, number);
  return out;
}

void append_int(std::string& out, std::int64_t number) {
  // The longest result, the lowest 64-bit integer, takes 20 characters including its sign.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

void append_uint(std::string& out, std::uint64_t number) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

// The depth is the number of open containers, so callers must push or pop has_items_ at the right
// moment relative to this call.
void Writer::newline_indent() {
  out_.push_back('\n');
  out_.append(has_items_.size() * 2, ' ');
}

// After a key nothing is written and the flag is cleared. A top-level value gets no separator
// either; an array element gets a comma unless it is the first.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (layout_ == Layout::kPretty) newline_indent();
}

// Needs an open object, since back() on an empty vector is undefined. It does the separator work
// itself, then sets after_key_ so that the value adds no second comma.
void Writer::key(std::string_view key) {
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (layout_ == Layout::kPretty) newline_indent();
  append_string(out_, key);
  if (layout_ == Layout::kPretty) {
    out_ += ": ";
  } else {
    out_.push_back(':');
  }
  after_key_ = true;
}

void Writer::begin_object() {
  // Comes before the push because the comma and indent belong to the enclosing container.
  before_value();
  out_.push_back('{');
  has_items_.push_back(false);
}

void Writer::end_object() {
  const bool had_items = has_items_.back();
  // Popped before the indent, so that the closing brace lines up with the line that opened the
  // object.
  has_items_.pop_back();
  if (had_items && layout_ == Layout::kPretty) newline_indent();
  out_.push_back('}');
}

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  has_items_.push_back(false);
}

void Writer::end_array() {
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items && layout_ == Layout::kPretty) newline_indent();
  out_.push_back(']');
}

void Writer::null_value() {
  before_value();
  out_ += "null";
}

void Writer::bool_value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
}

void Writer::int_value(std::int64_t number) {
  before_value();
  append_int(out_, number);
}

void Writer::uint_value(std::uint64_t number) {
  before_value();
  append_uint(out_, number);
}

void Writer::double_value(double number) {
  before_value();
  append_double(out_, number);
}

void Writer::string_value(std::string_view text) {
  before_value();
  append_string(out_, text);
}

// Calls itself for nested values, so stack use grows with the depth of the tree.
void Writer::value(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kNull:
      null_value();
      break;
    case Value::Kind::kBool:
      bool_value(value.as_bool());
      break;
    case Value::Kind::kInt:
      int_value(value.as_int());
      break;
    case Value::Kind::kUint:
      uint_value(value.as_uint());
      break;
    case Value::Kind::kDouble:
      double_value(value.as_double());
      break;
    case Value::Kind::kString:
      string_value(value.as_string());
      break;
    case Value::Kind::kArray:
      begin_array();
      // The parameter hides the method's name, hence the explicit this.
      for (const Value& element : value.as_array()) this->value(element);
      end_array();
      break;
    case Value::Kind::kObject:
      begin_object();
      for (const Member& member : value.as_object()) {
        key(member.key);
        this->value(member.value);
      }
      end_object();
      break;
  }
}

std::string to_json_text(const Value& value, Layout layout) {
  // Declared before the writer, which keeps a reference to it and appends straight into it.
  std::string out;
  Writer writer(out, layout);
  writer.value(value);
  return out;
}

}  // namespace kavri::json
