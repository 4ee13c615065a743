// The second reference: the same records read through simdjson's DOM (the whole text parsed into
// its tape, then the records filled from it), the way a program would use that library. Every
// value is read with its type checked; a wrong type or a missing key fails the read.
#pragma once

#include <simdjson.h>

#include <optional>

#include "state_store/records_snapshot.h"

namespace kavri::bench {

// Answers nothing when the text does not parse or does not hold a library. PARSER is kept across
// reads, as a program that reads often would keep it.
std::optional<kavri::store::PersistedState> simdjson_read_state(
    simdjson::dom::parser& parser, const simdjson::padded_string& text);

}  // namespace kavri::bench
