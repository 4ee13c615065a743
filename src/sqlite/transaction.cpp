#include "sqlite/transaction.h"

namespace kavri::sqlite {

Result<Transaction> Transaction::begin(Connection& connection) {
  KAVRI_TRY(connection.execute("BEGIN"));
  return Transaction(connection);
}

Transaction::~Transaction() {
  if (open_) (void)connection_->execute("ROLLBACK");
}

Status Transaction::commit() {
  open_ = false;
  Status status = connection_->execute("COMMIT");
  // A failed COMMIT can leave the transaction open (for instance while busy); end it here.
  if (!status && !sqlite3_get_autocommit(connection_->handle())) {
    (void)connection_->execute("ROLLBACK");
  }
  return status;
}

}  // namespace kavri::sqlite
