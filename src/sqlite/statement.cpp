/*
 * Owns one SQLite prepared statement and turns the library's result codes into Result and Status
 * values. The usual path is prepare, bind, step, then reading columns while the row is current.
 * The text readers go through text_view, which checks the storage class and the UTF-8. The
 * connection is borrowed, not owned, and must outlive the statement, since error texts and row
 * counts are read from it.
 */
#include "sqlite/statement.h"

#include "base/utf8.h"

namespace kavri::sqlite {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

}  // namespace

// The length is passed along, so the text need not end in a zero byte. SQLite compiles only the
// first statement, and the null tail pointer drops whatever follows it.
Result<Statement> Statement::prepare(Connection& connection, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int code = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                &stmt, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return make_error(connection.error_text(code));
  }
  return Statement(connection.handle(), stmt);
}

// Without the self check, a self-move would finalize the statement and then lose it. The source is
// left null, which its destructor may finalize without effect.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Reads the error from the connection, so it must run before another call there replaces it.
Status Statement::bind_result(int code) {
  if (code == SQLITE_OK) return {};
  return make_error(database_error_text(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)));
}

// SQLITE_STATIC makes SQLite keep the caller's pointer. A view whose data pointer is null binds
// NULL, not the empty text.
Status Statement::bind_text(int index, std::string_view value) {
  return bind_result(
      sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
}

Status Statement::bind_int(int index, std::int64_t value) {
  return bind_result(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::bind_null(int index) { return bind_result(sqlite3_bind_null(stmt_, index)); }

// Binds the string inside VALUE itself, so the optional must live as long as any bound text.
Status Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value.has_value() ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
  int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The message is copied while the connection still reports the failed step.
  std::string text = database_error_text(code, sqlite3_errmsg(db_));
  // A failed step leaves the statement to be reset before its next use.
  sqlite3_reset(stmt_);
  return make_error(std::move(text));
}

Status Statement::run() {
  while (true) {
    // A failing step has already reset the statement, so the early return also leaves it ready for
    // use.
    KAVRI_TRY_ASSIGN(bool row, step());
    if (!row) break;
  }
  sqlite3_reset(stmt_);
  return {};
}

Result<int> Statement::run_counting_rows() {
  KAVRI_TRY(run());
  // The count belongs to the connection's latest INSERT, UPDATE or DELETE, so it is read straight
  // after the run.
  return sqlite3_changes(db_);
}

void Statement::reset() { sqlite3_reset(stmt_); }

// Names match exactly, case included, and the first of several equal names wins. No row is needed
// yet.
Result<int> Statement::column_index(std::string_view name) const {
  int count = sqlite3_column_count(stmt_);
  for (int i = 0; i < count; ++i) {
    const char* column = sqlite3_column_name(stmt_, i);
    if (column != nullptr && name == column) return i;
  }
  return make_error("no column found for name: " + std::string(name));
}

Error Statement::decode_error(int column, std::string_view problem) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string text = "error occurred while decoding column \"";
  text += name != nullptr ? name : std::to_string(column);
  text += "\": ";
  text += problem;
  return make_error(std::move(text));
}

Error Statement::mismatch(int column, const char* expected) const {
  std::string problem = "mismatched types; expected ";
  problem += expected;
  problem += ", found ";
  problem += storage_class_name(sqlite3_column_type(stmt_, column));
  return decode_error(column, problem);
}

Result<std::string_view> Statement::text_view(int column) const {
  // The class is read before sqlite3_column_text, since a conversion there would make it
  // meaningless.
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::string_view();
  if (type != SQLITE_TEXT) return mismatch(column, "TEXT");
  // The text is fetched before its size, so that the size counts the UTF-8 bytes.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  std::string_view view(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0);
  if (!kavri::is_valid_utf8(view)) return decode_error(column, "invalid utf-8 sequence");
  return view;
}

Result<std::string> Statement::text(int column) const {
  KAVRI_TRY_ASSIGN(std::string_view view, text_view(column));
  return std::string(view);
}

Status Statement::text_into(int column, std::string& out) const {
  // On an error the method returns here and OUT keeps its old content.
  KAVRI_TRY_ASSIGN(std::string_view view, text_view(column));
  out.assign(view);
  return {};
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
  // NULL must be caught first, because text_view turns it into the empty text.
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>();
  KAVRI_TRY_ASSIGN(std::string_view view, text_view(column));
  return std::optional<std::string>(std::string(view));
}

Result<std::int64_t> Statement::integer(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::int64_t{0};
  if (type != SQLITE_INTEGER) return mismatch(column, "INTEGER");
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

// NULL reads as false, and any integer but 0, such as 2 or -1, as true.
Result<bool> Statement::flag(int column) const {
  KAVRI_TRY_ASSIGN(std::int64_t value, integer(column));
  return value != 0;
}

}  // namespace kavri::sqlite
