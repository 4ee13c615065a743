// The stored reader copies spliced into a backup's text as the file is written. The page builds
// and checks the text of every record but the reader copies, and leaves in each article's place a
// marker: the byte 0x01 and the JSON string of the article's id. No JSON text holds a raw 0x01
// (JSON.stringify escapes every control character, inside strings and out), so a marker can only
// be the page's. Here each marker becomes the JSON string of the copy the library stores, read
// from SQLite in the library's own order, one copy at a time: the hundred megabytes of copies of
// a large library never cross to the page and are never held whole. The escapes are exactly those
// of JSON.stringify over the text the page would have read, so the file is byte for byte the one
// the page would have written with the copies in hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"
#include "sqlite/statement.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

inline constexpr char kReaderCopyMarker = '\x01';

// The page's refusals, word for word, for a backup the page's reader could not open or restore.
inline constexpr std::string_view kBackupTooLargeText =
    "Резервная копия больше 128 МБ: KAVRI не сможет её открыть, поэтому она не сохранена.";
inline constexpr std::string_view kReaderCopyTooLongText =
    "Резервная копия не сохранена: KAVRI не смогла бы её восстановить. В резервной копии "
    "повреждено поле «readerHtml».";

// Where the copies come from, asked for in the order of the text's markers.
class ReaderCopySource {
 public:
  virtual ~ReaderCopySource() = default;
  // Sets OUT to the stored reader copy of ARTICLE_ID (empty when it keeps none); answers false
  // when the library holds no such article any more.
  virtual Result<bool> copy_of(std::string_view article_id, std::string& out) = 0;
};

// Takes the written bytes in order; a failure ends the splice with it.
using ByteSink = std::function<Status(std::string_view bytes)>;

struct SpliceLimits {
  // The most the whole written text may come to, in bytes.
  std::uint64_t max_bytes;
  // The longest copy, in UTF-16 code units (the page's length).
  std::size_t max_copy_units;
};

// The limits of a backup the page's reader opens: the file limit and the reader copy's field limit
// of the shared table.
SpliceLimits backup_splice_limits();

// The JSON string of COPY as the page writes it after reading the host's text: ill-formed UTF-8
// as the page's decoder reads it (one U+FFFD per maximal subpart), then JSON.stringify's escapes.
void append_copy_json(std::string& out, std::string_view copy);

// What the page needs to know of a copy it never reads: its length in UTF-16 code units (as the
// page counts it) and the bytes of the JSON string append_copy_json writes of it, counted in one
// pass without writing it.
struct CopyMeasure {
  std::uint64_t units;
  std::uint64_t json_bytes;
  bool operator==(const CopyMeasure&) const = default;
};
CopyMeasure measure_copy(std::string_view copy);

// Writes TEXT to SINK with every marker replaced by the JSON string of its article's stored copy
// (an article gone from the library meanwhile keeps an empty copy). Refuses a 0x01 that opens no
// marker, a copy past LIMITS.max_copy_units, and a text that would pass LIMITS.max_bytes, before
// SINK is given a byte past it.
Status splice_reader_copies(std::string_view text, ReaderCopySource& copies, const ByteSink& sink,
                            const SpliceLimits& limits);

// The copies of the library on CONNECTION: one pass in the load's order (newest first), which
// is the page's order; an article the pass does not find next is looked up by its id.
class StoredReaderCopies final : public ReaderCopySource {
 public:
  static Result<StoredReaderCopies> open(sqlite::Connection& connection);
  Result<bool> copy_of(std::string_view article_id, std::string& out) override;

 private:
  StoredReaderCopies(sqlite::Statement pass, sqlite::Statement lookup)
      : pass_(std::move(pass)), lookup_(std::move(lookup)) {}
  Status advance();

  sqlite::Statement pass_;
  sqlite::Statement lookup_;
  bool row_ = false;
  std::string row_id_;
};

// The library a backup with spliced copies is built from: every article with its body, but each
// reader copy left out, with what the page needs to check the file before it is written: per
// article (in the load's order) the copy's length as the page counts it and the bytes of its JSON
// string in the file. The articles are kept as the answer sends them, each field of the record the
// JSON list of its values in the articles' order, written as the rows are read.
struct BackupLibraryRecords {
  PersistedState state;  // without its articles
  std::size_t article_count = 0;
  std::vector<std::string> article_fields;   // per field of Article, in the record's order
  std::vector<std::uint64_t> copy_measures;  // units, bytes; two per article
};

// Reads the library under the lock (which is free again when this returns).
Result<BackupLibraryRecords> load_backup_library_records(
    const storage::PlacementServices& services);

// The command load_backup_library's answer: {"state": the library as load_persisted_state writes
// it but with no articles, "articles": {KEY: [the field KEY of each article], ...} (each field of
// an article record, in the record's order), "readerCopies": [UNITS, BYTES, ...]}. The articles go
// by field: a hundred thousand of them would otherwise spell each key a hundred thousand times, a
// third of the answer's text, which the page reads and parses before the backup can be built.
std::string backup_library_to_json(const BackupLibraryRecords& records);

// The work of a backup write with spliced copies: under the database lock, on a connection of its
// own, TEXT spliced with the library's stored copies into SINK.
Status write_spliced_backup(const storage::PlacementServices& services, std::string_view text,
                            const ByteSink& sink,
                            const SpliceLimits& limits = backup_splice_limits());

}  // namespace kavri::store
