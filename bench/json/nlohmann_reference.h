// The reference: the same records read and written through nlohmann::json, the way a program
// would use that library (a document tree, then the records from it; records to a tree, dumped).
#pragma once

#include <string>
#include <string_view>

#include "state_store/records_snapshot.h"

namespace kavri::bench {

kavri::store::PersistedState nlohmann_read_state(std::string_view text);
std::string nlohmann_write_state(const kavri::store::PersistedState& state);

}  // namespace kavri::bench
