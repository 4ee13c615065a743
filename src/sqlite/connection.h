// KAVRI's thin layer over the SQLite C API: connections, statements and transactions as RAII
// values, columns read with their storage class checked, and failures described the one way the
// library commands answer them ("error returned from database: (code: N) message"). The packaged
// C++ wrappers neither keep that wording nor refuse a value of the wrong storage class, so the
// layer is our own; SQLite itself is the system library.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "base/result.h"

namespace kavri::sqlite {

// The description of a failure that SQLite reported: its extended result code and its message.
std::string database_error_text(int extended_code, std::string_view message);

struct OpenOptions {
  // Create the file when it is missing.
  bool create = false;
  // Applied on opening; a zero leaves SQLite's default.
  int busy_timeout_ms = 0;
  bool foreign_keys = false;
  // The library's own settings: write-ahead log and synchronous NORMAL.
  bool wal_journal = false;
};

class Connection {
 public:
  // Opens PATH with OPTIONS; the error is the database error text.
  static Result<Connection> open(const std::string& path, const OpenOptions& options);

  Connection(Connection&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs SQL (one or more statements without parameters), discarding any rows.
  Status execute(const char* sql);

  // Closes the handle now and reports SQLite's answer; afterwards the value is empty.
  Status close();

  // The description of the last failure on this connection, for RESULT_CODE.
  std::string error_text(int result_code) const;

  sqlite3* handle() const { return handle_; }

 private:
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_ = nullptr;
};

}  // namespace kavri::sqlite
