// The commands of the article bodies and the stored reader copies, over decoded arguments. Each
// holds the database lock for its whole work on a connection of its own, and answers the compact
// JSON text of its answer or the one error text. None of them creates the schema.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"

namespace kavri::store {

// The counted size of the stored reader copies of unsaved articles, as a JSON integer.
Result<std::string> get_stored_reader_cache_bytes(const storage::PlacementServices& services);

// Blanks the reader copies of unsaved articles (of all with INCLUDE_LIBRARY); answers null.
Result<std::string> clear_stored_reader_cache(const storage::PlacementServices& services,
                                              bool include_library);

// Blanks the oldest copies until the rest fits the budget; answers the size that remains.
Result<std::string> trim_stored_reader_cache(const storage::PlacementServices& services,
                                             std::int64_t maximum_bytes,
                                             std::int64_t browser_cache_bytes,
                                             const std::string& protected_article_id);

}  // namespace kavri::store
