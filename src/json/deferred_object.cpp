/*
 * Keeps an object as checked text, then later parses that text into a tree from the same nesting
 * depth.
 */
#include "json/deferred_object.h"

namespace kavri::json {

std::optional<DeferredObject> defer_object(TextReader& in, std::shared_ptr<const void> owner) {
  if (in.skip_white_space() != '{') return std::nullopt;
  const int depth = in.depth();
  const std::size_t start = in.offset();
  std::vector<ListLength> lists;
  if (!in.skip_value_checked(lists)) return std::nullopt;
  // Later readers start at this object, so a list at offset 120 in an object starting at 100 is
  // stored as 20.
  for (ListLength& list : lists) list.offset -= start;
  std::string_view text = in.text().substr(start, in.offset() - start);
  if (owner == nullptr) {
    auto copy = std::make_shared<const std::string>(text);
    text = *copy;
    owner = std::move(copy);
  }
  return DeferredObject{text, std::move(owner), depth, std::move(lists)};
}

Result<Value> parse_deferred(const DeferredObject& object) {
  TextReader in(object.text, object.depth);
  Value value;
  if (!read_value(in, value) || !in.end_of_text()) return make_error(in.message());
  return value;
}

}  // namespace kavri::json
