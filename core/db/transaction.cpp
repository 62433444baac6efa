#include "core/db/transaction.h"

#include <sqlite3.h>

#include <utility>

namespace quillory::db {

Result<Transaction, DbError> Transaction::begin(Connection& connection, TransactionKind kind) {
  const char* sql = kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
  if (auto begun = connection.execute(sql); !begun) return make_unexpected(std::move(begun.error()));
  return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_), state_(std::exchange(other.state_, State::Committed)) {}

Transaction::~Transaction() { rollback(); }

Status<DbError> Transaction::commit() {
  if (state_ == State::Committed) return {};
  if (state_ == State::RolledBack) {
    return make_unexpected(
        DbError::from_sqlite(SQLITE_ERROR, "the transaction was rolled back and cannot commit"));
  }
  auto committed = connection_->execute("COMMIT");
  if (!committed) {
    // A failed COMMIT (busy readers, a full disk) may leave the transaction open; end it here so
    // the connection goes back to autocommit and nothing half-written stays pending.
    rollback();
    return committed;
  }
  state_ = State::Committed;
  return {};
}

void Transaction::rollback() {
  if (state_ != State::Open) return;
  state_ = State::RolledBack;
  // SQLite may already have rolled back on its own (after some errors); ROLLBACK then fails
  // harmlessly with "no transaction is active".
  if (connection_->in_transaction()) (void)connection_->execute("ROLLBACK");
}

}  // namespace quillory::db
