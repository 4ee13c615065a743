// Parsing JSON text into a value tree (command arguments, tests, tools). Members of an object
// end up sorted by key bytes; a key given twice keeps its last value. Arrays and objects nest
// at most 127 levels ("recursion limit exceeded" beyond).
#pragma once

#include <string_view>

#include "base/result.h"
#include "json/text_reader.h"
#include "json/value.h"

namespace kavri::json {

// The value of TEXT, which must hold exactly one JSON value surrounded by nothing but white
// space; an error's message ends with " at line L column C".
Result<Value> parse_value(std::string_view text);

// Reads one value at the reader's position into OUT; on failure the reader holds the error.
bool read_value(TextReader& in, Value& out);

}  // namespace kavri::json
