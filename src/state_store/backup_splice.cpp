#include "state_store/backup_splice.h"

#include <algorithm>
#include <cstring>

#include "base/stored_field_limits.h"
#include "base/utf8.h"
#include "json/parse.h"
#include "json/writer.h"
#include "state_store/library_load.h"
#include "state_store/library_session.h"

namespace kavri::store {
namespace {

// Bytes gathered before each write: few writes, and no more than this held at once beside a copy.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20;

// The page's marker holds the id as JSON.stringify writes it; its string ends at the first quote
// no backslash escapes. Answers the index just past that quote, or npos.
std::size_t end_of_string(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

Result<std::string> marker_id(std::string_view text, std::size_t at, std::size_t* end) {
  constexpr char kNotMarker[] =
      "The backup text holds a control byte that is no reader copy's place; it is not written.";
  if (at + 1 >= text.size() || text[at + 1] != '"') return make_error(kNotMarker);
  const std::size_t close = end_of_string(text, at + 1);
  if (close == std::string_view::npos) return make_error(kNotMarker);
  Result<json::Value> id = json::parse_value(text.substr(at + 1, close - at - 1));
  if (!id || !id.value().is_string()) return make_error(kNotMarker);
  *end = close;
  return std::move(id.value().as_string());
}

// Gathers the written bytes into chunks for SINK and counts them against the limit.
class ChunkedOut {
 public:
  ChunkedOut(const ByteSink& sink, std::uint64_t max_bytes) : sink_(sink), max_bytes_(max_bytes) {
    buffer_.reserve(kWriteChunkBytes * 2);
  }

  Status add(std::string_view bytes) {
    KAVRI_TRY(count(bytes.size()));
    buffer_.append(bytes);
    return buffer_.size() >= kWriteChunkBytes ? flush() : Status{};
  }
  // The buffer itself, for a copy's JSON written straight into it; counted by commit_written.
  std::string& buffer() { return buffer_; }
  Status commit_written(std::size_t before) {
    KAVRI_TRY(count(buffer_.size() - before));
    return buffer_.size() >= kWriteChunkBytes ? flush() : Status{};
  }
  Status flush() {
    if (buffer_.empty()) return {};
    KAVRI_TRY(sink_(buffer_));
    buffer_.clear();
    return {};
  }

 private:
  Status count(std::size_t bytes) {
    written_ += bytes;
    if (written_ > max_bytes_) return make_error(std::string(kBackupTooLargeText));
    return {};
  }

  const ByteSink& sink_;
  std::uint64_t max_bytes_;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

}  // namespace

SpliceLimits backup_splice_limits() {
  return {stored_limits::backup_file, stored_limits::article::reader_html};
}

void append_copy_json(std::string& out, std::string_view copy) {
  if (is_valid_utf8(copy)) {
    json::append_string(out, copy);
  } else {
    json::append_string(out, repair_utf8(copy));
  }
}

namespace {

// The measure of valid UTF-8: every byte but a continuation byte starts a character, one unit,
// two for a four-byte one; the JSON string is its bytes, its quotes and what each escape adds
// (append_string's: a backslash before " and \\ and the five short control escapes, \\u00XX
// for the other controls). The bytes are counted in blocks of at most 255 with byte-wide counts
// and comparisons only, which the compiler counts many bytes at a time: the hundred megabytes of
// copies of a large library took a quarter of the time a count byte by byte took.
CopyMeasure measure_valid_copy(std::string_view copy) {
  std::uint64_t continuations = 0;
  std::uint64_t four_byte = 0;
  std::uint64_t controls = 0;
  std::uint64_t short_escapes = 0;
  std::uint64_t escaped = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(copy.data());
  for (std::size_t from = 0; from < copy.size();) {
    const std::size_t to = std::min(copy.size(), from + 255);
    std::uint8_t block[5] = {};
    for (std::size_t i = from; i < to; ++i) {
      const unsigned char c = bytes[i];
      block[0] += static_cast<std::uint8_t>((c & 0xC0) == 0x80);
      block[1] += static_cast<std::uint8_t>(c >= 0xF0);
      block[2] += static_cast<std::uint8_t>(c < 0x20);
      block[3] += static_cast<std::uint8_t>((c >= 0x08 && c <= 0x0A) || c == 0x0C || c == 0x0D);
      block[4] += static_cast<std::uint8_t>(c == '"' || c == '\\');
    }
    continuations += block[0];
    four_byte += block[1];
    controls += block[2];
    short_escapes += block[3];
    escaped += block[4];
    from = to;
  }
  return {copy.size() - continuations + four_byte,
          copy.size() + 2 + escaped + short_escapes + (controls - short_escapes) * 5};
}

}  // namespace

CopyMeasure measure_copy(std::string_view copy) {
  if (is_valid_utf8(copy)) return measure_valid_copy(copy);
  return measure_valid_copy(repair_utf8(copy));
}

Status splice_reader_copies(std::string_view text, ReaderCopySource& copies, const ByteSink& sink,
                            const SpliceLimits& limits) {
  ChunkedOut out(sink, limits.max_bytes);
  std::string copy;
  std::size_t from = 0;
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, kReaderCopyMarker, text.size() - from);
    const std::size_t at =
        found == nullptr ? text.size()
                         : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    KAVRI_TRY(out.add(text.substr(from, at - from)));
    if (at == text.size()) break;
    std::size_t end = 0;
    KAVRI_TRY_ASSIGN(std::string id, marker_id(text, at, &end));
    KAVRI_TRY_ASSIGN(bool held, copies.copy_of(id, copy));
    if (!held) copy.clear();
    if (utf16_length(copy) > limits.max_copy_units) {
      return make_error(std::string(kReaderCopyTooLongText));
    }
    const std::size_t before = out.buffer().size();
    append_copy_json(out.buffer(), copy);
    KAVRI_TRY(out.commit_written(before));
    from = end;
  }
  return out.flush();
}

namespace {

constexpr const char* kCopiesInLoadOrder =
    "SELECT a.id, b.reader_html FROM articles a LEFT JOIN article_bodies b ON b.article_id = "
    "a.id ORDER BY a.published_at DESC";
constexpr const char* kCopyOfArticle =
    "SELECT b.reader_html FROM articles a LEFT JOIN article_bodies b ON b.article_id = a.id "
    "WHERE a.id = ?1";

Status copy_column(const sqlite::Statement& row, int column, std::string& out) {
  if (row.storage_class(column) == SQLITE_NULL) {
    out.clear();
    return {};
  }
  return row.text_into(column, out);
}

}  // namespace

Result<StoredReaderCopies> StoredReaderCopies::open(sqlite::Connection& connection) {
  KAVRI_TRY_ASSIGN(sqlite::Statement pass,
                   sqlite::Statement::prepare(connection, kCopiesInLoadOrder));
  KAVRI_TRY_ASSIGN(sqlite::Statement lookup,
                   sqlite::Statement::prepare(connection, kCopyOfArticle));
  StoredReaderCopies copies(std::move(pass), std::move(lookup));
  KAVRI_TRY(copies.advance());
  return copies;
}

Status StoredReaderCopies::advance() {
  KAVRI_TRY_ASSIGN(row_, pass_.step());
  if (row_) KAVRI_TRY(pass_.text_into(0, row_id_));
  return {};
}

Result<bool> StoredReaderCopies::copy_of(std::string_view article_id, std::string& out) {
  if (row_ && row_id_ == article_id) {
    KAVRI_TRY(copy_column(pass_, 1, out));
    KAVRI_TRY(advance());
    return true;
  }
  // The library changed since the page read it (or two articles share a time): the one asked
  // for is found by its id, and the pass goes on where it stands.
  lookup_.reset();
  KAVRI_TRY(lookup_.bind_text(1, article_id));
  KAVRI_TRY_ASSIGN(bool found, lookup_.step());
  if (!found) return false;
  KAVRI_TRY(copy_column(lookup_, 0, out));
  return true;
}

Result<BackupLibraryRecords> load_backup_library_records(
    const storage::PlacementServices& services) {
  const auto& fields = json::RecordTraits<Article>::descriptor().fields();
  BackupLibraryRecords records;
  records.article_fields.resize(fields.size());
  // One writer per field, each a list the rows add to as they come, so that every article is
  // read once and its texts are written while they are at hand.
  std::vector<json::Writer> writers;
  writers.reserve(fields.size());
  for (std::string& list : records.article_fields) {
    writers.emplace_back(list).begin_array();
  }
  Result<PersistedState> state =
      load_library_each_article(services, [&](const Article& article, std::string_view copy) {
        for (std::size_t i = 0; i < fields.size(); ++i) fields[i].write(writers[i], article);
        // The load read the copy as valid UTF-8 (it refuses any other text).
        const CopyMeasure measure = measure_valid_copy(copy);
        records.copy_measures.push_back(measure.units);
        records.copy_measures.push_back(measure.json_bytes);
        ++records.article_count;
      });
  if (!state) return std::move(state).error();
  for (json::Writer& writer : writers) writer.end_array();
  records.state = std::move(state).value();
  return records;
}

std::string backup_library_to_json(const BackupLibraryRecords& records) {
  const auto& fields = json::RecordTraits<Article>::descriptor().fields();
  std::string out = "{\"state\":";
  out += persisted_state_to_json(records.state);
  std::size_t size = out.size() + 64 + records.copy_measures.size() * 8;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    size += fields[i].key.size() + 4 + records.article_fields[i].size();
  }
  out.reserve(size);
  out += ",\"articles\":{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out.push_back(',');
    json::append_string(out, fields[i].key);
    out.push_back(':');
    out += records.article_fields[i];
  }
  out += "},\"readerCopies\":[";
  for (std::size_t i = 0; i < records.copy_measures.size(); ++i) {
    if (i != 0) out.push_back(',');
    json::append_uint(out, records.copy_measures[i]);
  }
  out += "]}";
  return out;
}

Status write_spliced_backup(const storage::PlacementServices& services, std::string_view text,
                            const ByteSink& sink, const SpliceLimits& limits) {
  return with_library_connection(services, [&](sqlite::Connection& db) -> Status {
    KAVRI_TRY(prepare_library_tables(db));
    KAVRI_TRY_ASSIGN(StoredReaderCopies copies, StoredReaderCopies::open(db));
    return splice_reader_copies(text, copies, sink, limits);
  });
}

}  // namespace kavri::store
