// The stored reader copies: the five reader fields of an article's body row. They can be large,
// so the store measures, clears and trims them on the page's request. Copies of saved articles
// (favourites and read-later items) are never counted or trimmed. A copy counts 0 when its five
// fields are empty, else 64 + 2 x the sum of their lengths in characters; the database computes
// the sizes, so no reader text is read into memory to be measured.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "sqlite/connection.h"

namespace kavri::store {

// The counted size of every counted copy.
Result<std::int64_t> measure_reader_copies(sqlite::Connection& connection);

// Blanks the copies of every unsaved article, or of every article with INCLUDE_LIBRARY.
Status clear_reader_copies(sqlite::Connection& connection, bool include_library);

// Blanks the oldest copies (except PROTECTED_ARTICLE_ID's) until the rest fits
// max(MAXIMUM_BYTES, 0) - max(BROWSER_CACHE_BYTES, 0); answers the counted size that remains.
// Each blanking is its own statement: a failure keeps the blankings made before it.
Result<std::int64_t> trim_reader_copies(sqlite::Connection& connection, std::int64_t maximum_bytes,
                                        std::int64_t browser_cache_bytes,
                                        const std::string& protected_article_id);

}  // namespace kavri::store
