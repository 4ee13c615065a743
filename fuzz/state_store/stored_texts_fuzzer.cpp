// The texts the store reads back from disk: setting values (numbers, integers, the per-source
// maps) and the two side files. Whatever a reader accepts must be written in a form that reads
// back to the same value.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "database_storage/placement_records.h"
#include "json/json.h"
#include "state_store/library_rows.h"
#include "state_store/setting_values.h"

namespace {

// Aborting is what the fuzzer records as a crash, and unlike assert it still works when NDEBUG is
// defined.
void require(bool condition) {
  if (!condition) std::abort();
}

// Kind supplies the static write function and cannot be deduced, so callers name it; Map follows
// from the argument.
template <typename Kind, typename Map>
std::string compact(const Map& map) {
  std::string out;
  kavri::json::Writer writer(out);
  Kind::write(writer, map);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavri;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const store::SettingsMap settings{{"k", text}};

  double number = 0;
  // Infinities and NaN are left out of the check; NaN would fail it regardless, as it never equals
  // itself.
  if (store::parse_setting_number(text, &number) && std::isfinite(number)) {
    double back = 0;
    require(store::parse_setting_number(store::number_setting_text(number), &back));
    require(back == number);
  }
  // No success flag guards this check: whatever get_int returns for the input must survive being
  // written and read again.
  const std::int64_t integer = store::get_int(settings, "k", 7);
  require(store::get_int({{"k", store::integer_setting_text(integer)}}, "k", 7) == integer);

  // The maps are compared, not the texts, so input that differs from the writer's form only in
  // spacing or order still passes.
  const store::FlagMap flags = store::get_flag_map(settings, "k");
  const std::string flags_text = compact<json::kind::FlagMap>(flags);
  require(store::get_flag_map({{"k", flags_text}}, "k") == flags);
  const store::TextMap texts = store::get_text_map(settings, "k");
  require(store::get_text_map({{"k", compact<json::kind::TextMap>(texts)}}, "k") == texts);

  // Text that the reader refuses is skipped; only accepted records have to survive the round trip.
  if (auto config = storage::location_config_from_json(text); config.ok()) {
    auto again = storage::location_config_from_json(storage::location_config_to_json(*config));
    require(again.ok() && again->version == config->version &&
            again->directory == config->directory);
  }
  if (auto inventory = storage::copy_inventory_from_json(text); inventory.ok()) {
    auto again = storage::copy_inventory_from_json(storage::copy_inventory_to_json(*inventory));
    require(again.ok() && again->paths == inventory->paths);
  }
  return 0;
}
