/*
 * Wraps the three reader copy operations as commands: with_library_connection supplies the
 * connection, the lambda does the work, and its result becomes JSON text. An error inside a lambda
 * is returned in place of the answer.
 */
#include "state_store/reader_copy_commands.h"

#include "state_store/library_session.h"
#include "state_store/reader_copies.h"

namespace kavri::store {

Result<std::string> get_stored_reader_cache_bytes(const storage::PlacementServices& services) {
  return with_library_connection(services, [](sqlite::Connection& db) -> Result<std::string> {
    KAVRI_TRY_ASSIGN(std::int64_t bytes, measure_reader_copies(db));
    // Plain decimal digits are already a valid JSON integer, so no JSON writer is needed.
    return std::to_string(bytes);
  });
}

Result<std::string> clear_stored_reader_cache(const storage::PlacementServices& services,
                                              bool include_library) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<std::string> {
    KAVRI_TRY(clear_reader_copies(db, include_library));
    // Clearing yields only a Status, so success is answered with the JSON literal null, not an
    // empty text.
    return std::string("null");
  });
}

Result<std::string> trim_stored_reader_cache(const storage::PlacementServices& services,
                                             std::int64_t maximum_bytes,
                                             std::int64_t browser_cache_bytes,
                                             const std::string& protected_article_id) {
  // The numbers pass through unchecked; trim_reader_copies raises negative ones to 0.
  return with_library_connection(services, [&](sqlite::Connection& db) -> Result<std::string> {
    KAVRI_TRY_ASSIGN(std::int64_t left, trim_reader_copies(db, maximum_bytes, browser_cache_bytes,
                                                           protected_article_id));
    return std::to_string(left);
  });
}

}  // namespace kavri::store
