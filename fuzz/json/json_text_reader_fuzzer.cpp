// Reads records straight from arbitrary bytes with the text reader. A record that reads must
// write and read back equal; a failure must carry its position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.h"
#include "state_store/records_snapshot.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

template <typename R>
void read_and_check(std::string_view text) {
  using namespace kavri;
  auto record = json::record_from_text<R>(text);
  if (!record.ok()) {
    require(record.error().message.find(" at line ") != std::string::npos);
    return;
  }
  auto again = json::record_from_text<R>(json::record_to_json(*record, json::Layout::kPretty));
  require(again.ok() && json::record_to_json(*again) == json::record_to_json(*record));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_and_check<store::Folder>(text);
  read_and_check<store::Article>(text);
  read_and_check<store::UiPreferences>(text);
  read_and_check<store::PersistedState>(text);
  read_and_check<store::PersistedChanges>(text);
  return 0;
}
