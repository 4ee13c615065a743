// Emptying the library in the database in force: every article (with its body, through the
// foreign key), feed, folder and setting is deleted in one transaction, then the file is
// optimised and compacted. The file, its placement and the side files stay.
#pragma once

#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"

namespace kavri::store {

// The command reset_persisted_state: answers null.
Result<std::string> reset_persisted_state(const storage::PlacementServices& services);

}  // namespace kavri::store
