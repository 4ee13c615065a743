// A transaction of the SQLite layer: begun on creation, rolled back when it ends uncommitted.
#pragma once

#include "base/result.h"
#include "sqlite/connection.h"

namespace kavri::sqlite {

class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);

  Transaction(Transaction&& other) noexcept : connection_(other.connection_), open_(other.open_) {
    other.open_ = false;
  }
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // An open transaction is rolled back; the outcome is not reported.
  ~Transaction();

  Status commit();
  Connection& connection() { return *connection_; }

 private:
  explicit Transaction(Connection& connection) : connection_(&connection), open_(true) {}
  Connection* connection_;
  bool open_;
};

}  // namespace kavri::sqlite
