#pragma once
// The transaction of a change that reads before it journals (an existence check, the next sort
// order, neighbouring positions): begun IMMEDIATE, so it holds the write lock from its first
// read and a concurrent writer can neither slip in between nor make the upgrade fail at once
// with SQLITE_BUSY. The body's operations and effects are committed together or not at all.
#include <utility>

#include "core/db/pool.h"
#include "core/db/transaction.h"
#include "core/library/library_sql.h"

namespace quillory {

// `body` takes the db::Transaction& and returns a Result<T, LibraryError>; on success the
// transaction is committed, on any failure rolled back.
template <class Body>
auto in_write_transaction(const db::Pool& pool, Body&& body) -> decltype(body(std::declval<db::Transaction&>())) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto transaction = db::Transaction::begin(**connection, db::TransactionKind::Immediate);
  if (!transaction) return make_unexpected(LibraryError(transaction.error()));
  auto result = std::forward<Body>(body)(*transaction);
  if (!result) return result;
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return result;
}

}  // namespace quillory
