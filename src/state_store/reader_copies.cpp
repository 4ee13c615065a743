/*
 * Measures, blanks and trims the reader fields of article_bodies with constant SQL texts. One size
 * expression serves both the measuring and the trimming query, so their totals agree. Trimming
 * first lists the unsaved copies oldest first, then blanks them one by one until the sum fits the
 * limit. Only the reader columns are written; body rows and their content stay.
 */
#include "state_store/reader_copies.h"

#include <algorithm>
#include <vector>

#include "sqlite/statement.h"

namespace kavri::store {
namespace {

// The alias b must be article_bodies in any query that pastes this in. A copy with 100 characters
// of HTML, a 10 character title and nothing else counts 64 + 2 * 110 = 284.
#define KAVRI_COPY_SIZE                                                                \
  "CASE WHEN b.reader_html = '' AND b.reader_title = '' AND b.reader_byline = '' AND " \
  "b.reader_site_name = '' AND b.reader_fetched_at = '' THEN 0 ELSE 64 + 2 * "         \
  "(LENGTH(b.reader_html) + LENGTH(b.reader_title) + LENGTH(b.reader_byline) + "       \
  "LENGTH(b.reader_site_name) + LENGTH(b.reader_fetched_at)) END"

constexpr const char* kMeasure =
    "SELECT COALESCE(SUM( " KAVRI_COPY_SIZE
    " ), 0) FROM article_bodies b JOIN articles a ON a.id = b.article_id WHERE a.favorite_at IS "
    "NULL AND a.read_later_at IS NULL";

// NULLIF turns an empty fetch time into NULL, so COALESCE falls back to the publication time and
// such a row still gets a place in the order. The two column aliases are looked up by name in
// trim_reader_copies.
constexpr const char* kCandidates =
    "SELECT a.id AS article_id, " KAVRI_COPY_SIZE
    " AS bytes FROM articles a JOIN article_bodies b ON b.article_id = a.id WHERE a.favorite_at "
    "IS NULL AND a.read_later_at IS NULL ORDER BY COALESCE(NULLIF(b.reader_fetched_at, ''), "
    "a.published_at) ASC";

#undef KAVRI_COPY_SIZE

// All five fields must be emptied together: the size expression gives 0 only then.
#define KAVRI_BLANK_COPY                                                                \
  "UPDATE article_bodies SET reader_html = '', reader_title = '', reader_byline = '', " \
  "reader_site_name = '', reader_fetched_at = '' "

// One template; the only part that varies is the fixed condition on saved articles.
constexpr const char* kClearUnsaved = KAVRI_BLANK_COPY
    "WHERE article_id IN (SELECT id FROM articles WHERE favorite_at IS NULL AND "
    "read_later_at IS NULL)";
constexpr const char* kClearAll = KAVRI_BLANK_COPY "WHERE article_id IN (SELECT id FROM articles )";
constexpr const char* kBlankOne = KAVRI_BLANK_COPY "WHERE article_id = ?1";

#undef KAVRI_BLANK_COPY

struct Candidate {
  std::string id;
  std::int64_t bytes;
};

}  // namespace

Result<std::int64_t> measure_reader_copies(sqlite::Connection& connection) {
  KAVRI_TRY_ASSIGN(auto statement, sqlite::Statement::prepare(connection, kMeasure));
  // An aggregate without GROUP BY yields exactly one row, and COALESCE makes it 0 when no copy
  // matches, so the answer of step() needs no test.
  KAVRI_TRY(statement.step());
  return statement.integer(0);
}

Status clear_reader_copies(sqlite::Connection& connection, bool include_library) {
  return connection.execute(include_library ? kClearAll : kClearUnsaved);
}

Result<std::int64_t> trim_reader_copies(sqlite::Connection& connection, std::int64_t maximum_bytes,
                                        std::int64_t browser_cache_bytes,
                                        const std::string& protected_article_id) {
  std::vector<Candidate> candidates;
  std::int64_t total = 0;
  {
    // The whole list is gathered, and the reading statement gone, before the first UPDATE, so no
    // row changes under the query that walks it.
    KAVRI_TRY_ASSIGN(auto statement, sqlite::Statement::prepare(connection, kCandidates));
    KAVRI_TRY_ASSIGN(int id_column, statement.column_index("article_id"));
    KAVRI_TRY_ASSIGN(int bytes_column, statement.column_index("bytes"));
    while (true) {
      KAVRI_TRY_ASSIGN(bool row, statement.step());
      if (!row) break;
      KAVRI_TRY_ASSIGN(std::string id, statement.text(id_column));
      KAVRI_TRY_ASSIGN(std::int64_t bytes, statement.integer(bytes_column));
      bytes = std::max<std::int64_t>(bytes, 0);
      total += bytes;
      candidates.push_back(Candidate{std::move(id), bytes});
    }
  }
  // Both operands are at least 0, so the difference cannot overflow.
  const std::int64_t budget =
      std::max<std::int64_t>(maximum_bytes, 0) - std::max<std::int64_t>(browser_cache_bytes, 0);
  // With a maximum of 1000 and a browser cache of 300 the limit is 700; with a cache of 1200 the
  // budget is -200 and the limit 0, which blanks every non-empty candidate but the protected one.
  const std::int64_t limit = std::max<std::int64_t>(budget, 0);
  KAVRI_TRY_ASSIGN(auto blank, sqlite::Statement::prepare(connection, kBlankOne));
  for (const Candidate& candidate : candidates) {
    // Sizes 264, 464 and 164 make 892; under a limit of 700 only the first is blanked, leaving
    // 628.
    if (total <= limit) break;
    // The protected copy stays in the total, so others are blanked to make room for it, and the
    // answer can remain above the limit.
    if (candidate.bytes == 0 || candidate.id == protected_article_id) continue;
    KAVRI_TRY(blank.bind_text(1, candidate.id));
    KAVRI_TRY(blank.run());
    total -= candidate.bytes;
  }
  return std::max<std::int64_t>(total, 0);
}

}  // namespace kavri::store
