// A small strict reader of JSON text for the two records this module reads from text (the
// filter metadata and page messages) and for test data. It keeps the members of objects in text
// order with their positions, so the record readers can report repeated keys and positions the
// way the other record readers of KAVRI do. The shared record framework will take its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace kavri::content_blocker::json {

struct Position {
  size_t line = 1;
  size_t column = 1;
};

struct Value {
  enum Kind { kNull, kBool, kInteger, kUnsigned, kFloat, kString, kArray, kObject };
  Kind kind = kNull;
  bool boolean = false;
  int64_t integer = 0;    // kInteger (negative or fits i64)
  uint64_t unsigned_ = 0; // kUnsigned (above i64's range)
  double number = 0;      // kFloat
  std::string text;       // kString
  std::vector<Value> items;
  std::vector<std::pair<std::string, Value>> members;
  Position end;  // where the reader stood after the value
};

// Reads exactly one value; white space may surround it.
Result<Value> parse(std::string_view text);

// The description of a found value in reading errors ("integer `7`", "map", ...).
std::string describe(const Value& value);

std::string at(const std::string& message, Position position);

// Appends `text` as a JSON string with the record writers' escapes.
void append_quoted(std::string& out, std::string_view text);

}  // namespace kavri::content_blocker::json
