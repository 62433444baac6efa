#include "core/db/transaction.h"

#include <utility>

namespace quillory::db {

Result<Transaction, DbError> Transaction::begin(Connection& connection, TransactionKind kind) {
  const char* sql = kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  if (auto begun = connection.execute(sql); !begun) return make_unexpected(std::move(begun.error()));
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() { rollback(); }

Status<DbError> Transaction::commit() {
  if (!open_) return {};
  auto committed = connection_->execute("COMMIT");
  if (!committed) {
    // A failed COMMIT (busy readers, a full disk) may leave the transaction open; end it here so
    // the connection goes back to autocommit and nothing half-written stays pending.
    rollback();
    return committed;
  }
  open_ = false;
  return {};
}

void Transaction::rollback() {
  if (!open_) return;
  open_ = false;
  // SQLite may already have rolled back on its own (after some errors); ROLLBACK then fails
  // harmlessly with "no transaction is active".
  if (connection_->in_transaction()) (void)connection_->execute("ROLLBACK");
}

}  // namespace quillory::db
