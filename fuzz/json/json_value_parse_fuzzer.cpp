// Parses arbitrary bytes into a value tree. What parses must write and parse back to the same
// tree in both layouts, and reading the library snapshot from it must not go wrong, alike from a
// value kept and from a value given up. An object is also kept as its text, as a large command
// message's arguments are: it must be kept exactly when it parses, and reading the snapshot from
// the text must give what the tree gives, value or error text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/deferred_object.h"
#include "json/json.h"
#include "state_store/records_snapshot.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = json::parse_value(text);
  json::TextReader keeper(text);
  auto deferred = json::defer_object(keeper, nullptr);
  const bool kept = deferred.has_value() && keeper.end_of_text();
  require(kept == (value.ok() && value->is_object()));
  if (kept) {
    using Snapshot = json::kind::Record<store::PersistedState>;
    auto from_text = json::decode_deferred_argument<Snapshot>(*deferred, "save", "state");
    auto from_tree = json::decode_argument<Snapshot>(json::Value(*value), "save", "state");
    require(from_text.ok() == from_tree.ok());
    require(from_text.ok() ? *from_text == *from_tree
                           : from_text.error().message == from_tree.error().message);
    auto tree = json::parse_deferred(*deferred);
    require(tree.ok() && *tree == *value);
  }
  if (!value.ok()) {
    require(value.error().message.find(" at line ") != std::string::npos);
    return 0;
  }
  for (const json::Layout layout : {json::Layout::kCompact, json::Layout::kPretty}) {
    auto again = json::parse_value(json::to_json_text(*value, layout));
    require(again.ok() && *again == *value);
  }
  // A value that parses is well-formed, so skipping it succeeds and reaches the end.
  json::TextReader skipper(text);
  require(skipper.skip_value() && skipper.end_of_text());

  auto state = json::record_from_value<store::PersistedState>(*value);
  // Reading from a value given up (texts moved out) reads the same record or fails the same way.
  auto taken = json::record_from_value<store::PersistedState>(json::Value(*value));
  require(taken.ok() == state.ok());
  require(state.ok() ? *taken == *state : taken.error().message == state.error().message);
  if (state.ok()) {
    auto back = json::parse_value(store::persisted_state_to_json(*state));
    require(back.ok());
    auto reread = json::record_from_value<store::PersistedState>(*back);
    require(reread.ok());
  }
  auto changes = json::record_from_value<store::PersistedChanges>(*value);
  (void)changes;
  return 0;
}
