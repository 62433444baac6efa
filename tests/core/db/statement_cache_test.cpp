/*
 * Checks that prepare_cached lends prepared statements and takes them back for reuse. The returned
 * lease gives its statement back when destroyed, so the inner blocks decide when a statement is
 * lent and when it is kept. open_statements asks SQLite how many statements exist on the
 * connection, which shows reuse, duplicates and eviction without relying on the cache's own
 * bookkeeping. Further tests change the schema or close the connection between lending and return.
 */
#include "core/db/statement_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::db {
namespace {

using quillory::testing::exec_ok;
using quillory::testing::TempDir;

// The statements SQLite holds open on the connection: the kept ones and any lent.
int open_statements(const Connection& connection) {
  // sqlite3_next_stmt gives the first statement when passed null, and null after the last.
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(connection.handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(connection.handle(), s)) {
    ++count;
  }
  return count;
}

// The remaining rows' first column, as text ("NULL" for NULL).
std::vector<std::string> rest(Statement& statement) {
  // Starts wherever the statement stands, so after an earlier step it yields only the rows still
  // to come. An error is reported and ends the loop as the last row does.
  std::vector<std::string> out;
  for (;;) {
    auto row = statement.step();
    EXPECT_TRUE(row) << row.error().text();
    if (!row || !*row) return out;
    out.push_back(statement.column_is_null(0) ? "NULL" : statement.column_text(0));
  }
}

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(quillory::testing::db_settings_for(dir_ / "c.db"));
    ASSERT_TRUE(opened) << opened.error().text();
    connection_.emplace(std::move(*opened));
    // The expected lists in the tests below are drawn from these three rows.
    exec_ok(*connection_, "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2), (3)");
  }
  Connection& connection() { return *connection_; }

  TempDir dir_;
  std::optional<Connection> connection_;
};

// An unbound ?1 is NULL and lets every row through, while 1 gives only 2 and 3. A binding left
// over from an earlier use would therefore show up as missing rows.
constexpr std::string_view kAbove = "SELECT x FROM t WHERE x > ?1 OR ?1 IS NULL ORDER BY x";

TEST_F(StatementCacheTest, AReusedStatementGivesTheSameRowsWithItsBindingsCleared) {
  {
    auto first = connection().prepare_cached(kAbove);
    ASSERT_TRUE(first) << first.error().text();
    ASSERT_TRUE((*first)->bind_int64(1, 1));
    EXPECT_EQ(rest(**first), (std::vector<std::string>{"2", "3"}));
  }
  EXPECT_EQ(open_statements(connection()), 1);
  // The first round receives a statement that ran to its end with ?1 = 1, the second one that was
  // left standing on row 3 with ?1 = 2.
  for (int round = 0; round < 2; ++round) {
    auto again = connection().prepare_cached(kAbove);
    ASSERT_TRUE(again);
    EXPECT_EQ(open_statements(connection()), 1);  // the kept one, not a second
    // Given back mid-way and unbound: it starts from the first row with ?1 NULL.
    EXPECT_EQ(rest(**again), (std::vector<std::string>{"1", "2", "3"}));
    (*again)->reset();
    // SQLite refuses to bind to a statement that has been stepped and not reset, hence the reset
    // above.
    ASSERT_TRUE((*again)->bind_int64(1, 2));
    auto row = (*again)->step();
    ASSERT_TRUE(row && *row);
  }
}

TEST_F(StatementCacheTest, AStatementInFlightIsNotLentAgainUnderItsHolder) {
  auto outer = connection().prepare_cached(kAbove);
  ASSERT_TRUE(outer);
  ASSERT_TRUE((*outer)->bind_int64(1, 0));
  auto first = (*outer)->step();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*outer)->column_int64(0), 1);
  {
    // The outer statement stands on row 1. Lending it again would reset it and lose its place, so
    // the same text gets a second statement.
    auto inner = connection().prepare_cached(kAbove);
    ASSERT_TRUE(inner);
    EXPECT_EQ(open_statements(connection()), 2);
    ASSERT_TRUE((*inner)->bind_int64(1, 2));
    EXPECT_EQ(rest(**inner), (std::vector<std::string>{"3"}));
  }
  // The outer one goes on with 2 and 3, undisturbed by the return of its twin.
  EXPECT_EQ(rest(**outer), (std::vector<std::string>{"2", "3"}));
  auto moved = std::move(*outer);  // the lease moves with its statement; the moved-from gives nothing back
}

TEST_F(StatementCacheTest, TwoLentStatementsOfOneTextComeBackAsOneKept) {
  {
    auto a = connection().prepare_cached(kAbove);
    auto b = connection().prepare_cached(kAbove);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(open_statements(connection()), 2);
  }
  // Only one statement is kept per text; the other is finalized on return.
  EXPECT_EQ(open_statements(connection()), 1);
}

TEST_F(StatementCacheTest, AKeptStatementFollowsASchemaChange) {
  constexpr std::string_view kAll = "SELECT * FROM t ORDER BY x";
  { ASSERT_TRUE(connection().prepare_cached(kAll)); }
  exec_ok(connection(), "ALTER TABLE t ADD COLUMN y TEXT DEFAULT 'seven'");
  {
    auto widened = connection().prepare_cached(kAll);
    ASSERT_TRUE(widened);
    auto row = (*widened)->step();
    ASSERT_TRUE(row && *row) << (row ? "" : row.error().text());
    // SQLite recompiles a statement after a schema change when it is stepped, so the count is read
    // after the step. SELECT * now covers x and y.
    EXPECT_EQ((*widened)->column_count(), 2);
    EXPECT_EQ((*widened)->column_text(1), "seven");
  }
  exec_ok(connection(), "DROP TABLE t");
  {
    // The kept statement of a table that is gone fails as a fresh prepare would, with SQLite's
    // own words, and stays usable.
    auto gone = connection().prepare_cached(kAll);
    // Lending a kept statement does not compile it again, so the missing table only shows at the
    // step.
    ASSERT_TRUE(gone);
    auto row = (*gone)->step();
    ASSERT_FALSE(row);
    EXPECT_NE(row.error().text().find("no such table"), std::string::npos) << row.error().text();
  }
  exec_ok(connection(), "CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (9)");
  // The same text is recompiled against the new t, which has a single column again.
  auto back = connection().prepare_cached(kAll);
  ASSERT_TRUE(back);
  EXPECT_EQ(rest(**back), std::vector<std::string>{"9"});
}

TEST_F(StatementCacheTest, ClosingOrDroppingTheConnectionUnderALentStatementIsSafe) {
  { ASSERT_TRUE(connection().prepare_cached("SELECT 1")); }
  // One statement is kept and one is lent, so close meets both kinds. The lent one is given back
  // only afterwards, to a connection already closed.
  auto lent = connection().prepare_cached(kAbove);
  ASSERT_TRUE(lent);
  connection().close();
  EXPECT_FALSE(connection().prepare_cached(kAbove));
  { auto given_back_after_close = std::move(*lent); }

  auto reopened = Connection::open(quillory::testing::db_settings_for(dir_ / "c.db"));
  ASSERT_TRUE(reopened);
  connection_.emplace(std::move(*reopened));
  auto outlives = connection().prepare_cached(kAbove);
  ASSERT_TRUE(outlives);
  connection_.reset();  // the lease outlives its connection and finalizes its statement itself
}

TEST_F(StatementCacheTest, KeepsAtMostItsCapacity) {
  // Eight more distinct texts than fit, so the oldest eight have to go.
  for (std::size_t i = 0; i < StatementCache::kCapacity + 8; ++i) {
    ASSERT_TRUE(connection().prepare_cached("SELECT " + std::to_string(i)));
  }
  EXPECT_EQ(open_statements(connection()), static_cast<int>(StatementCache::kCapacity));
  // The most recent are the ones kept.
  auto recent = connection().prepare_cached("SELECT " + std::to_string(StatementCache::kCapacity + 7));
  ASSERT_TRUE(recent);
  // The newest text was lent from the kept ones. Had it been dropped, preparing it again next to a
  // full cache would give one statement more.
  EXPECT_EQ(open_statements(connection()), static_cast<int>(StatementCache::kCapacity));
}

}  // namespace
}  // namespace quillory::db
