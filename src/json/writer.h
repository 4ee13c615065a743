// Writing JSON text: the compact layout of command answers and the pretty layout (two-space
// indent, no final line break) of the side files. Writers append to one growing text; no tree of
// values is built on the way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::json {

class Value;

enum class Layout { kCompact, kPretty };

// Appends TEXT as a JSON string: \" and \\, \b \t \n \f \r, every other character below U+0020
// as \u00XX (lowercase hex); everything else, "/" and all non-ASCII, unchanged.
void append_string(std::string& out, std::string_view text);

// The size of what append_string writes between the quotes.
std::size_t escaped_size(std::string_view text);

// Writes what append_string appends at TO and answers where it ends. TEXT may lie in the same
// buffer after TO: each of its bytes is read before anything is written over it, as long as the
// form written up to any byte never reaches past that byte's place (the caller leaves at least
// the growth that escaping adds as room between TO and TEXT).
char* write_string_at(char* to, std::string_view text);

// Appends a double in the shortest form that reads back as the same double: plain decimals for
// magnitudes from 1e-5 up to (not including) 1e16, a whole value with one fractional digit
// ("1.0", "-0.0", "1250000.0"); otherwise with an exponent ("1e+16", "2.5e+20", "1.5e-7").
// A value that is not finite is written as null.
void append_double(std::string& out, double number);
std::string format_double(double number);

void append_int(std::string& out, std::int64_t number);
void append_uint(std::string& out, std::uint64_t number);

// A streaming writer. Calls must form one well-nested JSON value: in an object, key() before
// every value. Pretty layout puts each member or element on its own line, indented two spaces
// per level, with ": " after keys; empty containers stay "{}" and "[]".
class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::kCompact)
      : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // KEY must need no escaping when it comes from a record's field table; any text is accepted.
  void key(std::string_view key);

  void null_value();
  void bool_value(bool flag);
  void int_value(std::int64_t number);
  void uint_value(std::uint64_t number);
  void double_value(double number);
  void string_value(std::string_view text);
  // A whole value tree (object members in their stored, sorted order).
  void value(const Value& value);

  std::string& out() { return out_; }

 private:
  void before_value();
  void newline_indent();

  std::string& out_;
  Layout layout_;
  // Per open container: whether it holds an item yet.
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// The compact (or pretty) text of a value tree.
std::string to_json_text(const Value& value, Layout layout = Layout::kCompact);

}  // namespace kavri::json
