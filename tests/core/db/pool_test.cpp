/*
 * Exercises a connection pool over a real SQLite file: borrowing, waiting, replacing, returning
 * and closing. acquire lends a connection as a PooledConnection, whose destruction gives it back,
 * so the inner blocks and unique_ptr resets in these tests mark the moment of return. On return an
 * open transaction is rolled back, and a connection that cannot be rolled back is dropped from the
 * pool. The last two tests set connections of one pool against each other for SQLite's single
 * write lock.
 */
#include "core/db/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/db/transaction.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::db {
namespace {

using namespace std::chrono_literals;
using quillory::testing::exec_ok;
using quillory::testing::query_int;
using quillory::testing::TempDir;

Result<Pool, DbError> limited_pool(const TempDir& dir, std::size_t max_connections, std::chrono::milliseconds timeout) {
  // Limits not set here keep their defaults.
  PoolSettings limits;
  limits.max_connections = max_connections;
  limits.acquire_timeout = timeout;
  return Pool::open(testing::db_settings_for(dir / "a.db"), limits);
}

TEST(DbPool, OpensItsFirstConnectionAndReusesReturnedOnes) {
  TempDir dir;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(pool) << pool.error().text();
  EXPECT_TRUE(std::filesystem::exists(dir / "a.db"));
  // Opening the pool opens one connection straight away, so the file exists at once and a bad path
  // is reported by open, not by the first acquire.
  EXPECT_EQ(pool->size(), 1u);
  {
    auto first = pool->acquire();
    ASSERT_TRUE(first);
    auto second = pool->acquire();
    ASSERT_TRUE(second);
    // The first connection is still lent, so the second acquire had to open another. Both go back
    // at the end of this block.
    EXPECT_EQ(pool->size(), 2u);
  }
  auto again = pool->acquire();
  ASSERT_TRUE(again);
  // Still 2, since an idle connection was lent instead of a third being opened.
  EXPECT_EQ(pool->size(), 2u);
}

TEST(DbPool, ConnectionWhoseRollbackFailsIsClosedNotHandedOn) {
  TempDir dir;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(pool);
  {
    auto held = pool->acquire();
    ASSERT_TRUE(held);
    // BEGIN IMMEDIATE takes the write lock, and with ROLLBACK refused the pool cannot end the
    // transaction when the block returns the connection.
    exec_ok(**held, "BEGIN IMMEDIATE");
    testing::refuse_statements(**held, SQLITE_TRANSACTION, "ROLLBACK");
  }
  // The connection was the pool's only one, so dropping it leaves 0 and the next acquire opens a
  // new one.
  EXPECT_EQ(pool->size(), 0u);
  auto next = pool->acquire();
  ASSERT_TRUE(next);
  EXPECT_FALSE((*next)->in_transaction());
  exec_ok(**next, "BEGIN IMMEDIATE");  // the write lock was released
}

TEST(DbPool, OpenFailsWhenTheFileCannotBeOpened) {
  TempDir dir;
  // SQLite creates a missing file but not a missing folder.
  auto pool = Pool::open(testing::db_settings_for(dir / "no-such-folder" / "a.db"));
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error().kind, DbErrorKind::Sqlite);
}

TEST(DbPool, AcquireTimesOutWhenEveryConnectionIsBorrowed) {
  TempDir dir;
  // With a limit of 1 the second acquire can neither reuse nor open a connection, so it gives up
  // after 50 ms.
  auto pool = limited_pool(dir, 1, 50ms);
  ASSERT_TRUE(pool);
  auto held = pool->acquire();
  ASSERT_TRUE(held);
  auto waiting = pool->acquire();
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.error().kind, DbErrorKind::PoolTimedOut);
}

// acquire_now opens a connection while the limit allows and never waits for a borrowed one.
TEST(DbPool, AcquireNowOpensUpToTheLimitAndThenRefusesAtOnce) {
  TempDir dir;
  // The long timeout separates the two behaviours: a call that waited would take 60 s and miss the
  // 30 s bound below.
  auto pool = limited_pool(dir, 2, 60s);
  ASSERT_TRUE(pool);
  auto first = pool->acquire_now();
  auto second = pool->acquire_now();
  ASSERT_TRUE(first && second);
  const auto asked = std::chrono::steady_clock::now();
  auto third = pool->acquire_now();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 30s);  // far below the acquire timeout
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().kind, DbErrorKind::PoolTimedOut);
}

TEST(DbPool, WaitingAcquireGetsTheConnectionOnceItIsReturned) {
  TempDir dir;
  PoolSettings limits;
  limits.max_connections = 1;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"), limits);
  ASSERT_TRUE(pool);
  // The pointer allows the connection to be returned at a chosen moment, by reset, while the
  // waiter runs.
  auto held = std::make_unique<PooledConnection>(*pool->acquire());
  auto waiter = std::async(std::launch::async, [&] { return pool->acquire().has_value(); });
  // Gives the waiter time to block. If it starts later it finds the connection already free, and
  // the test still passes.
  std::this_thread::sleep_for(20ms);
  held.reset();
  EXPECT_TRUE(waiter.get());
}

// A temporary table lives only on the connection that made it, so it tells connections apart.
bool has_marker(Connection& connection) {
  return query_int(connection, "SELECT count(*) FROM temp.sqlite_master WHERE name = 'marker'") == 1;
}

TEST(DbPool, IdleAndOldConnectionsAreReplaced) {
  TempDir dir;
  // Each round shortens one of the two limits to 300 ms and leaves the other at its default, so a
  // replacement can be put down to that limit.
  for (const bool by_idle_time : {true, false}) {
    SCOPED_TRACE(by_idle_time ? "idle timeout" : "lifetime");
    PoolSettings limits;
    // With a single connection, an acquire yields either the marked one or its replacement.
    limits.max_connections = 1;
    (by_idle_time ? limits.idle_timeout : limits.max_lifetime) = 300ms;
    auto pool = Pool::open(testing::db_settings_for(dir / "a.db"), limits);
    ASSERT_TRUE(pool);
    {
      auto connection = pool->acquire();
      ASSERT_TRUE(connection);
      exec_ok(**connection, "CREATE TEMP TABLE marker (x INTEGER)");
    }
    {
      auto connection = pool->acquire();
      ASSERT_TRUE(connection);
      EXPECT_TRUE(has_marker(**connection)) << "a fresh connection is reused";
    }
    // 400 ms exceeds the 300 ms limit, both as time spent idle and as age.
    std::this_thread::sleep_for(400ms);
    auto connection = pool->acquire();
    ASSERT_TRUE(connection);
    EXPECT_FALSE(has_marker(**connection));
    // The expired connection no longer counts once replaced, otherwise the size would be 2.
    EXPECT_EQ(pool->size(), 1u);
  }
}

TEST(DbPool, ReturnedConnectionWithAnOpenTransactionIsRolledBack) {
  TempDir dir;
  PoolSettings limits;
  // The limit makes the second acquire show what became of the connection returned by the first.
  limits.max_connections = 1;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"), limits);
  ASSERT_TRUE(pool);
  {
    auto connection = pool->acquire();
    ASSERT_TRUE(connection);
    exec_ok(**connection, "CREATE TABLE t (x INTEGER)");
    // The block ends with this transaction open. CREATE TABLE above was committed on its own, so t
    // survives the rollback and only the row is lost.
    exec_ok(**connection, "BEGIN IMMEDIATE; INSERT INTO t VALUES (1)");
  }
  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  EXPECT_FALSE((*connection)->in_transaction());
  EXPECT_EQ(query_int(**connection, "SELECT count(*) FROM t"), 0);
}

TEST(DbPool, CloseWaitsForBorrowedConnectionsAndRefusesNewOnes) {
  TempDir dir;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(pool);
  auto borrowed = std::make_unique<PooledConnection>(*pool->acquire());
  std::atomic<bool> closed{false};
  // close blocks while a connection is lent, so it needs a thread of its own.
  std::thread closer([&] {
    pool->close();
    closed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(closed.load());
  // Must come before the join: the closer cannot finish while this connection is out, and the join
  // would never return.
  borrowed.reset();
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(pool->size(), 0u);
  auto refused = pool->acquire();
  ASSERT_FALSE(refused);
  // A closed pool gives its own error kind, distinct from the timeout of a busy one.
  EXPECT_EQ(refused.error().kind, DbErrorKind::PoolClosed);
}

// Under WAL two writers never write at once: the second one waits (busy timeout) for the first
// to commit instead of failing, provided it takes the write lock when it begins.
TEST(DbPool, ConcurrentImmediateWritersWaitForEachOther) {
  TempDir dir;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(pool);
  {
    auto connection = pool->acquire();
    ASSERT_TRUE(connection);
    exec_ok(**connection, "CREATE TABLE counter (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
                          "INSERT INTO counter VALUES (1, 0)");
  }
  // 4 threads with 25 increments each must end at 100. Two writers reading the same n would lose
  // an increment and leave less.
  constexpr int kThreads = 4;
  constexpr int kIncrements = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&] {
      // Each writer keeps one connection through its 25 rounds, so the rounds compete for the
      // write lock and not for the pool.
      auto connection = pool->acquire();
      if (!connection) {
        ++failures;
        return;
      }
      for (int i = 0; i < kIncrements; ++i) {
        // Read, then write: the pattern that fails at once under a deferred BEGIN.
        auto tx = Transaction::begin(**connection, TransactionKind::Immediate);
        if (!tx) {
          ++failures;
          continue;
        }
        auto n = query_int(**connection, "SELECT n FROM counter WHERE id = 1");
        auto update = (*connection)->prepare("UPDATE counter SET n = ?1 WHERE id = 1");
        // The chain stops at the first step that fails, so a bad round counts once and is not
        // committed.
        if (!update || !update->bind_int64(1, n + 1) || !update->run() || !tx->commit()) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  EXPECT_EQ(query_int(**connection, "SELECT n FROM counter WHERE id = 1"), kThreads * kIncrements);
}

TEST(DbPool, WriterWaitsForTheBusyTimeoutWhileAnotherHoldsTheWriteLock) {
  TempDir dir;
  auto pool = Pool::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(pool);
  auto first = pool->acquire();
  auto second = pool->acquire();
  ASSERT_TRUE(first && second);
  exec_ok(**first, "CREATE TABLE t (x INTEGER)");
  auto held = Transaction::begin(**first);
  ASSERT_TRUE(held);
  exec_ok(**first, "INSERT INTO t VALUES (1)");
  // Commits after about 200 ms from another thread, because this one may be blocked in the begin
  // below. Until get returns, only that thread touches held.
  auto release = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(200ms);
    return held->commit().has_value();
  });
  auto waiting = Transaction::begin(**second);
  ASSERT_TRUE(waiting) << waiting.error().text();
  EXPECT_TRUE(release.get());
  exec_ok(**second, "INSERT INTO t VALUES (2)");
  ASSERT_TRUE(waiting->commit());
  EXPECT_EQ(query_int(**second, "SELECT count(*) FROM t"), 2);
}

}  // namespace
}  // namespace quillory::db
