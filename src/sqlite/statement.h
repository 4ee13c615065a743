// Prepared statements of the SQLite layer (see connection.h). Values are always bound,
// never spliced into SQL text. Column readers check the storage class: a text column must hold
// TEXT (or NULL, read as the empty text) in valid UTF-8, an integer column INTEGER (or NULL, 0).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "sqlite/connection.h"

namespace kavri::sqlite {

class Statement {
 public:
  // Prepares SQL, which must be one statement of program text.
  static Result<Statement> prepare(Connection& connection, std::string_view sql);

  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1 (?1). A bound text must stay alive until the statement is reset or
  // stepped to its end: it is not copied.
  Status bind_text(int index, std::string_view value);
  Status bind_int(int index, std::int64_t value);
  Status bind_flag(int index, bool value) { return bind_int(index, value ? 1 : 0); }
  Status bind_null(int index);
  Status bind_optional_text(int index, const std::optional<std::string>& value);

  // One step: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to the end, discarding rows, then resets for the next use (bindings stay).
  Status run();
  // run(), answering how many rows the statement inserted, changed or deleted.
  Result<int> run_counting_rows();
  // Makes the statement ready to run again; bindings stay.
  void reset();

  // The index of the result column named NAME, or the driver's error.
  Result<int> column_index(std::string_view name) const;

  // Typed readers of the current row; COLUMN is an index from column_index.
  Result<std::string> text(int column) const;
  // The same into OUT, reusing its buffer (row after row without allocating).
  Status text_into(int column, std::string& out) const;
  Result<std::optional<std::string>> optional_text(int column) const;
  // The text itself, checked as text() checks it, valid until the statement's next step or reset:
  // for a text that is measured or written out, never kept.
  Result<std::string_view> text_view(int column) const;
  Result<std::int64_t> integer(int column) const;
  Result<bool> flag(int column) const;
  // The storage class of a column of the current row, as SQLite names it.
  int storage_class(int column) const { return sqlite3_column_type(stmt_, column); }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Status bind_result(int code);
  Error decode_error(int column, std::string_view problem) const;
  Error mismatch(int column, const char* expected) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Every SQLite connection that KAVRI opens is used by one command at a time, so a step that reports
// SQLITE_ROW on a statement that should answer none is not an error: run() discards the rows.

}  // namespace kavri::sqlite
