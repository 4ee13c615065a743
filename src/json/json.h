// KAVRI's JSON engine: the value tree of command arguments, the reader of JSON text, the compact
// and pretty writers, and the record framework that every record of the program is read and
// written through.
//
// Why our own engine: every record's reading errors are fixed English texts ("invalid type:
// integer `7`, expected struct Folder", "duplicate field `id`", "trailing comma at line 1
// column 9") with byte-exact line and column positions, numbers have one exact written form, and
// unknown members of fetched documents are skipped without a depth limit. No packaged JSON
// library produces these texts and positions, so reader, writer and messages are written here.
//
// Entry points (the rest of the headers hold the pieces):
//   parse_value(text)              -> Result<Value>       (parse.h)
//   decode_value<Kind>(value)      -> Result<Kind::Type>  read one value by a kind
//   decode_text<Kind>(text)        -> Result<Kind::Type>  the same from a whole JSON text
//   record_from_value<R>(value)    -> Result<R>           a record, object or array form
//   record_from_text<R>(text)      -> Result<R>
//   append_record(out, record, layout), record_to_json(record, layout)
//   decode_argument<Kind>(arguments, command, key)  one command argument (arguments.h)
// Errors from a value carry only the reason; errors from text end with " at line L column C".
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/arguments.h"
#include "json/kinds.h"
#include "json/messages.h"
#include "json/parse.h"
#include "json/record.h"
#include "json/text_reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace kavri::json {

template <typename K>
Result<typename K::Type> decode_value(const Value& value) {
  typename K::Type out{};
  std::string error;
  if (!K::from_value(value, out, error)) return make_error(std::move(error));
  return out;
}

// TEXT must hold exactly one value (surrounded only by space, tab, line feed, carriage return).
template <typename K>
Result<typename K::Type> decode_text(std::string_view text) {
  TextReader in(text);
  typename K::Type out{};
  if (!K::from_text(in, out) || !in.end_of_text()) return make_error(in.message());
  return out;
}

// The same, moving the texts out of VALUE, which the caller gives up.
template <typename K>
Result<typename K::Type> decode_value(Value&& value) {
  typename K::Type out{};
  std::string error;
  if (!detail::take_or_copy<K>(value, out, error)) return make_error(std::move(error));
  return out;
}

template <typename R>
Result<R> record_from_value(const Value& value) {
  return decode_value<kind::Record<R>>(value);
}

template <typename R>
Result<R> record_from_value(Value&& value) {
  return decode_value<kind::Record<R>>(std::move(value));
}

template <typename R>
Result<R> record_from_text(std::string_view text) {
  return decode_text<kind::Record<R>>(text);
}

template <typename R>
void append_record(std::string& out, const R& record, Layout layout = Layout::kCompact) {
  Writer writer(out, layout);
  kind::Record<R>::write(writer, record);
}

template <typename R>
std::string record_to_json(const R& record, Layout layout = Layout::kCompact) {
  std::string out;
  append_record(out, record, layout);
  return out;
}

}  // namespace kavri::json
