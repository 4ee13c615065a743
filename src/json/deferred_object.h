// An arguments object kept as its text until a handler asks for its members. A library snapshot
// is one argument of tens of megabytes: read straight from the text into its records, it never
// exists as a value tree, whose nodes would cost more memory than the text itself.
//
// The text is checked when it is kept, by every rule of the value parser, so that a kept object
// is exactly one that the parser would read. A member is then read from the text by the record
// readers; where they stop (a wrong value, a key given twice, anything the text readers treat
// otherwise than the value readers), the object is parsed into its tree after all and the member
// decoded from that, so that every answer, value or error text, is the tree's own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/arguments.h"
#include "json/kinds.h"
#include "json/parse.h"
#include "json/text_reader.h"
#include "json/value.h"

namespace kavri::json {

struct DeferredObject {
  // The object's text, from "{" to "}", well formed, in memory that OWNER keeps: a large text
  // is not copied, since fresh memory for tens of megabytes costs more than reading them.
  std::string_view text;
  std::shared_ptr<const void> owner;
  // How many arrays and objects enclosed it where it was read.
  int depth = 0;
  // The lengths of its long lists (offsets within TEXT), counted while it was checked, so that
  // a record list read from it is reserved once at its final size.
  std::vector<ListLength> lists;
};

// Skips the object at IN's position ("{" next) with every check of the value parser and gives
// its text, kept alive by OWNER (or copied, without one); nothing when it fails (IN then holds
// the reason, but the caller should parse the whole text for the parser's own error).
std::optional<DeferredObject> defer_object(TextReader& in, std::shared_ptr<const void> owner);

// The object's value tree.
Result<Value> parse_deferred(const DeferredObject& object);

namespace detail {

// Reads KEY's value by kind K from the text alone. False when the text readers cannot answer
// for the tree; true with OUT or FOUND false otherwise.
template <typename K>
bool read_member_from_text(const DeferredObject& object, std::string_view key,
                           typename K::Type& out, bool& found) {
  TextReader in(object.text, object.depth);
  // Every string of a kept text was checked, and nothing but strings may hold other than ASCII.
  in.trust_utf8();
  in.know_list_lengths(object.lists);
  found = false;
  if (in.skip_white_space() != '{' || !in.enter_nested()) return false;
  in.eat();
  bool first = true;
  for (;;) {
    const int next = in.next_key(first);
    if (next < 0) return false;
    if (next == 0) break;
    in.eat();
    std::string_view name;
    if (!in.parse_string_view(name)) return false;
    if (name != key) {
      if (!in.parse_colon() || !in.skip_value()) return false;
      continue;
    }
    // The tree keeps the last of a repeated key; leave that to it.
    if (found || !in.parse_colon() || !K::from_text(in, out)) return false;
    found = true;
  }
  return true;
}

}  // namespace detail

// decode_argument (arguments.h) on the object's member KEY, with the same values and texts.
template <typename K>
Result<typename K::Type> decode_deferred_argument(const DeferredObject& object,
                                                  std::string_view command, std::string_view key) {
  typename K::Type out{};
  bool found = false;
  if (detail::read_member_from_text<K>(object, key, out, found)) {
    if (found) return out;
    if constexpr (kind::kIsOptional<K>) return out;
  }
  auto tree = parse_deferred(object);
  if (!tree) return std::move(tree).error();
  return decode_argument<K>(std::move(*tree), command, key);
}

}  // namespace kavri::json
