#pragma once
// A pool of SQLite connections to one database file. Connections are opened on demand up to
// max_connections, tested before they are handed out, closed after idle_timeout unused or
// max_lifetime of life, and given back when the PooledConnection goes out of scope. The pool
// is shared: it stays open while any holder (a Pool handle or a connection taken from it) lives.
#include <chrono>
#include <cstddef>
#include <memory>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"

namespace quillory::db {

struct PoolSettings {
  std::size_t max_connections = 10;
  std::size_t min_connections = 0;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{10 * 60'000};
  std::chrono::milliseconds max_lifetime{30 * 60'000};
  bool test_before_acquire = true;
};

class PoolState;

// A connection borrowed from the pool; returned to it (rolled back first if a transaction was
// left open) when this goes out of scope.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection& operator=(PooledConnection&& other) noexcept;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection();

  Connection& operator*() const;
  Connection* operator->() const;
  Connection& get() const;

 private:
  friend class Pool;
  friend class PoolState;
  struct Slot;
  PooledConnection(std::shared_ptr<PoolState> pool, std::unique_ptr<Slot> slot);
  std::shared_ptr<PoolState> pool_;
  std::unique_ptr<Slot> slot_;
};

class Pool {
 public:
  // Opens the pool and its first connection (creating the file when the settings allow it).
  static Result<Pool, DbError> open(ConnectionSettings connection, PoolSettings pool = {});

  // Waits up to acquire_timeout for a free connection (DbErrorKind::PoolTimedOut after it).
  Result<PooledConnection, DbError> acquire() const;
  // Without waiting: PoolTimedOut at once when every allowed connection is borrowed (one may
  // still be opened).
  Result<PooledConnection, DbError> acquire_now() const;

  // Hands out no further connection and waits until every borrowed one is back, then closes
  // them all. Idempotent; later acquires fail with DbErrorKind::PoolClosed. The caller must not
  // itself hold a connection of this pool.
  void close() const;
  bool is_closed() const;

  const ConnectionSettings& connection_settings() const;
  const PoolSettings& pool_settings() const;
  // Connections currently open (borrowed and idle).
  std::size_t size() const;

 private:
  explicit Pool(std::shared_ptr<PoolState> state) : state_(std::move(state)) {}
  std::shared_ptr<PoolState> state_;
};

}  // namespace quillory::db
