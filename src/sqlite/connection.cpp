#include "sqlite/connection.h"

namespace kavri::sqlite {

std::string database_error_text(int extended_code, std::string_view message) {
  std::string text = "error returned from database: (code: ";
  text += std::to_string(extended_code);
  text += ") ";
  text += message;
  return text;
}

Result<Connection> Connection::open(const std::string& path, const OpenOptions& options) {
  sqlite3* raw = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  if (options.create) flags |= SQLITE_OPEN_CREATE;
  int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  if (raw == nullptr) return make_error(database_error_text(SQLITE_NOMEM, sqlite3_errstr(code)));
  // SQLite usually hands out a handle even when opening fails. Owning it before CODE is tested
  // lets error_text() read its message and the destructor close it.
  Connection connection(raw);
  if (code != SQLITE_OK) return make_error(connection.error_text(code));
  sqlite3_extended_result_codes(raw, 1);
  if (options.busy_timeout_ms > 0) sqlite3_busy_timeout(raw, options.busy_timeout_ms);
  if (options.foreign_keys) KAVRI_TRY(connection.execute("PRAGMA foreign_keys = ON"));
  if (options.wal_journal) {
    KAVRI_TRY(connection.execute("PRAGMA journal_mode = WAL"));
    KAVRI_TRY(connection.execute("PRAGMA synchronous = NORMAL"));
  }
  return connection;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) sqlite3_close_v2(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  // close_v2 defers the close until every statement of the handle is finalized.
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

Status Connection::execute(const char* sql) {
  char* message = nullptr;
  int code = sqlite3_exec(handle_, sql, nullptr, nullptr, &message);
  if (code == SQLITE_OK) return {};
  std::string text = database_error_text(sqlite3_extended_errcode(handle_),
                                         message != nullptr ? message : sqlite3_errstr(code));
  // sqlite3_exec allocated the message, so it is freed here, after TEXT has copied it.
  sqlite3_free(message);
  return make_error(std::move(text));
}

Status Connection::close() {
  if (handle_ == nullptr) return {};
  sqlite3* raw = handle_;
  handle_ = nullptr;
  // Unlike close_v2, this fails with SQLITE_BUSY while statements remain and leaves the handle
  // open, so its message can still be read before close_v2 takes over.
  int code = sqlite3_close(raw);
  if (code == SQLITE_OK) return {};
  std::string text = database_error_text(code, sqlite3_errmsg(raw));
  sqlite3_close_v2(raw);
  return make_error(std::move(text));
}

std::string Connection::error_text(int result_code) const {
  if (handle_ == nullptr) return database_error_text(result_code, sqlite3_errstr(result_code));
  return database_error_text(sqlite3_extended_errcode(handle_), sqlite3_errmsg(handle_));
}

}  // namespace kavri::sqlite
