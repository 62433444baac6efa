#pragma once
// A transaction on one connection: rolled back when it goes out of scope without commit().
// A write transaction that reads before it writes must begin Immediate: under WAL a deferred
// transaction that later upgrades to a writer fails with SQLITE_BUSY at once, without waiting
// for the busy timeout.
#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"

namespace quillory::db {

enum class TransactionKind {
  Deferred,   // read-only work, or a write that reads nothing first
  Immediate,  // takes the write lock at BEGIN, waiting up to the busy timeout for it
};

class Transaction {
 public:
  static Result<Transaction, DbError> begin(Connection& connection,
                                            TransactionKind kind = TransactionKind::Immediate);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // Fails once the transaction was rolled back (by rollback() or by a failed COMMIT).
  Status<DbError> commit();
  // Rolls back now (the destructor does the same for an open transaction).
  void rollback();

  Connection& connection() const { return *connection_; }

 private:
  explicit Transaction(Connection& connection) : connection_(&connection) {}
  enum class State { Open, Committed, RolledBack };
  Connection* connection_;
  State state_ = State::Open;
};

}  // namespace quillory::db
