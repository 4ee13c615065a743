/*
 * Copies a library database to a new file and accepts the copy only after checking it. The source
 * is opened, checked for damage and counted table by table; then its log is checkpointed and
 * VACUUM INTO writes the copy. The copy is opened on its own connection, checked the same way and
 * compared with the source's counts. The first failure ends the work, with a message that names
 * the stage.
 */
#include "database_storage/verified_copy.h"

#include "sqlite/statement.h"

namespace kavri::storage {
namespace {

constexpr int kBusyTimeoutMs = 10000;
// The names, the count statements and the slots of TableCounts share one index, so a new table
// must take the same place in all of them.
constexpr const char* kTables[] = {"settings", "folders", "feeds", "articles", "article_bodies"};
constexpr const char* kCountStatements[] = {
    "SELECT COUNT(*) FROM settings", "SELECT COUNT(*) FROM folders", "SELECT COUNT(*) FROM feeds",
    "SELECT COUNT(*) FROM articles", "SELECT COUNT(*) FROM article_bodies"};

Error with_prefix(const char* prefix, const Error& error) {
  return make_error(prefix + error.message);
}

// Creation is off, so a missing file is an error and not a new empty database. Only the source
// asks for the write-ahead log; the copy is opened without that request.
Result<sqlite::Connection> open_existing(const std::string& path, bool library_settings) {
  sqlite::OpenOptions options;
  options.create = false;
  options.foreign_keys = true;
  options.busy_timeout_ms = kBusyTimeoutMs;
  options.wal_journal = library_settings;
  return sqlite::Connection::open(path, options);
}

bool is_ok_word(std::string_view text) {
  return text.size() == 2 && (text[0] == 'o' || text[0] == 'O') &&
         (text[1] == 'k' || text[1] == 'K');
}

}  // namespace

// Reading one row is enough: quick_check answers a single ok for a healthy file and otherwise rows
// that describe problems. No row at all is an error too, never a pass.
Status check_database_integrity(sqlite::Connection& connection) {
  constexpr const char* kCannotCheck = "Не удалось проверить целостность базы: ";
  auto statement = sqlite::Statement::prepare(connection, "PRAGMA quick_check");
  if (!statement) return with_prefix(kCannotCheck, statement.error());
  auto row = statement->step();
  if (!row) return with_prefix(kCannotCheck, row.error());
  if (!row.value()) {
    return make_error(std::string(kCannotCheck) +
                      "no rows returned by a query that expected to return at least one row");
  }
  auto answer = statement->text(0);
  if (!answer) return with_prefix(kCannotCheck, answer.error());
  if (!is_ok_word(answer.value())) {
    return make_error("SQLite сообщил о повреждении базы: " + answer.value());
  }
  return {};
}

// Counting also proves that each table exists and can be read; the error names the table that
// failed.
Result<TableCounts> verify_tables(sqlite::Connection& connection) {
  TableCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    auto fail = [&](const Error& error) {
      return make_error(std::string("Не удалось проверить таблицу ") + kTables[i] + ": " +
                        error.message);
    };
    auto statement = sqlite::Statement::prepare(connection, kCountStatements[i]);
    if (!statement) return fail(statement.error());
    auto row = statement->step();
    if (!row) return fail(row.error());
    auto count = statement->integer(0);
    if (!count) return fail(count.error());
    counts[i] = count.value();
  }
  return counts;
}

Status verify_database_copy(const std::string& copy, const TableCounts& source_counts) {
  auto copied = open_existing(copy, false);
  if (!copied) return with_prefix("Не удалось проверить новую копию базы: ", copied.error());
  KAVRI_TRY(check_database_integrity(copied.value()));
  KAVRI_TRY_ASSIGN(TableCounts copy_counts, verify_tables(copied.value()));
  if (copy_counts != source_counts) {
    return make_error("Проверка перенесённой базы обнаружила неполную копию.");
  }
  // Closing explicitly lets a failure to close be reported as a failed verification.
  if (Status closed = copied->close(); !closed) {
    return with_prefix("Не удалось завершить проверку копии базы: ", closed.error());
  }
  return {};
}

Status copy_database_verified(const std::string& source, const std::string& copy) {
  auto opened = open_existing(source, true);
  if (!opened) return with_prefix("Не удалось открыть исходную базу: ", opened.error());
  sqlite::Connection& connection = opened.value();
  KAVRI_TRY(check_database_integrity(connection));
  // The counts are taken before the copy. If another connection adds or removes rows in between,
  // the numbers differ and the copy is refused.
  KAVRI_TRY_ASSIGN(TableCounts source_counts, verify_tables(connection));
  {
    // A checkpoint reported as busy still answers its row; only a failed statement counts.
    auto checkpoint = sqlite::Statement::prepare(connection, "PRAGMA wal_checkpoint(FULL)");
    Status ran = checkpoint ? checkpoint->run() : Status(checkpoint.error());
    if (!ran) return with_prefix("Не удалось завершить запись базы перед переносом: ", ran.error());
  }
  {
    // The path's own bytes: its text form (invalid bytes as U+FFFD) would name another file,
    // which the check below could not find and no one would remove.
    auto vacuum = sqlite::Statement::prepare(connection, "VACUUM INTO ?1");
    // Binding the path as a parameter means that quotes in a folder name need no escaping. VACUUM
    // INTO refuses a target that already holds data, so an existing file is not overwritten.
    Status ran = vacuum ? vacuum->bind_text(1, copy) : Status(vacuum.error());
    if (ran) ran = vacuum->run();
    if (!ran) return with_prefix("Не удалось создать согласованную копию базы: ", ran.error());
  }
  // Success depends on this check of the written file, not just on VACUUM having run without an
  // error.
  KAVRI_TRY(verify_database_copy(copy, source_counts));
  if (Status closed = connection.close(); !closed) {
    return with_prefix("Не удалось закрыть исходную базу: ", closed.error());
  }
  return {};
}

}  // namespace kavri::storage
