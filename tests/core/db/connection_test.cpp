/*
 * Tests the SQLite wrapper on real database files in temporary directories: opening a connection,
 * binding and reading values, preparing statements, and transactions. Failures come back as error
 * values holding a code and a text, and the tests check these as well as what is left on disk. A
 * transaction acts on the whole connection, so statements run through the connection belong to it
 * until it is committed or rolled back.
 */
#include "core/db/connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <fstream>
#include <sstream>

#include "core/db/transaction.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::db {
namespace {

using quillory::testing::exec_ok;
using quillory::testing::query_int;
using quillory::testing::TempDir;

// Opens in binary mode so that the comparison before and after sees the exact bytes.
std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(DbConnection, OpensWithWalAndForeignKeysAndCreatesTheFile) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection) << connection.error().text();
  EXPECT_TRUE(std::filesystem::exists(dir / "a.db"));
  auto mode = testing::column_texts(*connection, "PRAGMA journal_mode");
  EXPECT_EQ(mode, std::vector<std::string>{"wal"});
  // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
  // every open.
  EXPECT_EQ(query_int(*connection, "PRAGMA foreign_keys"), 1);
}

TEST(DbConnection, MissingFileIsAnErrorWhenCreationIsOff) {
  TempDir dir;
  auto settings = testing::db_settings_for(dir / "absent.db");
  settings.create_if_missing = false;
  auto connection = Connection::open(settings);
  ASSERT_FALSE(connection);
  // The low byte of an SQLite result code is the primary code; masking accepts the extended
  // variants of "cannot open" too.
  EXPECT_EQ(connection.error().code & 0xff, SQLITE_CANTOPEN);
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.db"));
}

TEST(DbConnection, FileThatIsNotADatabaseIsRefusedAndLeftUntouched) {
  TempDir dir;
  const auto file = dir / "notes.db";
  const std::string content = "these are not the bytes of an SQLite database, but long enough\n";
  {
    std::ofstream out(file, std::ios::binary);
    // About 6 kB, well beyond the 100-byte header at the start of an SQLite file, so the refusal
    // comes from the content and not from a short file.
    for (int i = 0; i < 100; ++i) out << content;
  }
  const std::string before = read_all(file);
  auto connection = Connection::open(testing::db_settings_for(file));
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().code, SQLITE_NOTADB);
  EXPECT_EQ(connection.error().text(), "file is not a database");
  EXPECT_EQ(read_all(file), before);
  // No write-ahead log may appear beside the foreign file; a refused open leaves no trace of its
  // own.
  EXPECT_FALSE(std::filesystem::exists(dir / "notes.db-wal"));
}

TEST(DbStatement, BindsAndReadsEveryKindOfValue) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  exec_ok(*connection, "CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)");
  auto insert = connection->prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)");
  ASSERT_TRUE(insert) << insert.error().text();
  const std::array<std::uint8_t, 4> blob{0, 1, 0xfe, 0xff};
  // The explicit length is needed, as the constructor would otherwise stop at the NUL and give
  // "a".
  const std::string text("a\0b", 3);  // embedded NUL survives
  // Parameters are numbered from 1, the columns read below from 0. The value lies far outside 32
  // bits, so a narrowing step on the way in or out would show.
  ASSERT_TRUE(insert->bind_int64(1, -(std::int64_t{1} << 62)));
  // 0.25 is exact in binary, which makes the plain equality check below valid.
  ASSERT_TRUE(insert->bind_double(2, 0.25));
  ASSERT_TRUE(insert->bind_text(3, text));
  ASSERT_TRUE(insert->bind_blob(4, std::span<const std::uint8_t>(blob)));
  ASSERT_TRUE(insert->bind_null(5));
  ASSERT_TRUE(insert->run());
  EXPECT_EQ(connection->changes(), 1);
  EXPECT_FALSE(insert->bind_int64(6, 1)) << "an index past the parameters is an error";

  auto select = connection->prepare("SELECT i, r, s, b, n FROM t");
  ASSERT_TRUE(select);
  auto row = select->step();
  // Two questions at once: the step succeeded, and it produced a row. At the end of the rows it
  // still succeeds but gives false.
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(select->column_int64(0), -(std::int64_t{1} << 62));
  EXPECT_EQ(select->column_double(1), 0.25);
  EXPECT_EQ(select->column_text(2), text);
  EXPECT_EQ(select->column_blob(3), std::vector<std::uint8_t>(blob.begin(), blob.end()));
  EXPECT_TRUE(select->column_is_null(4));
  EXPECT_EQ(select->column_optional_text(4), std::nullopt);
  auto end = select->step();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
}

TEST(DbStatement, EmptyTextBindsAsTextNotNull) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  // A default view has a null data pointer, the second one doesn't. SQLite binds a null pointer as
  // NULL, so the wrapper must treat an empty text with care to keep the type "text".
  for (const std::string_view empty : {std::string_view(), std::string_view("")}) {
    auto select = connection->prepare("SELECT typeof(?1)");
    ASSERT_TRUE(select);
    ASSERT_TRUE(select->bind_text(1, empty));
    ASSERT_TRUE(select->step().value_or(false));
    EXPECT_EQ(select->column_text(0), "text");
  }
}

TEST(DbStatement, PrepareRefusesBadSqlAndSecondStatements) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  auto bad = connection->prepare("SELEC 1");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().text().find("syntax error"), std::string::npos) << bad.error().text();
  // SQLite compiles the first statement and leaves the rest of the string over. The wrapper
  // refuses such a rest, but blank space after the semicolon is accepted.
  EXPECT_FALSE(connection->prepare("SELECT 1; SELECT 2"));
  EXPECT_TRUE(connection->prepare("SELECT 1;  \n"));
}

TEST(DbTransaction, RollsBackUnlessCommitted) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  exec_ok(*connection, "CREATE TABLE t (x INTEGER)");
  {
    auto tx = Transaction::begin(*connection);
    ASSERT_TRUE(tx);
    exec_ok(*connection, "INSERT INTO t VALUES (1)");
    EXPECT_TRUE(connection->in_transaction());
  }
  // The transaction object went out of scope without a commit, and its destructor rolled the
  // insert back.
  EXPECT_FALSE(connection->in_transaction());
  EXPECT_EQ(query_int(*connection, "SELECT count(*) FROM t"), 0);
  {
    auto tx = Transaction::begin(*connection, TransactionKind::Deferred);
    ASSERT_TRUE(tx);
    exec_ok(*connection, "INSERT INTO t VALUES (2)");
    // After the commit the end of the scope must not undo anything, so the row is still there
    // below.
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(query_int(*connection, "SELECT count(*) FROM t"), 1);
}

TEST(DbTransaction, CommitAfterARollbackFails) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  exec_ok(*connection, "CREATE TABLE t (x INTEGER)");
  auto tx = Transaction::begin(*connection);
  ASSERT_TRUE(tx);
  exec_ok(*connection, "INSERT INTO t VALUES (1)");
  tx->rollback();
  // There is nothing left to commit, and the call must report that; a silent success would hide
  // that the insert is lost.
  EXPECT_FALSE(tx->commit());
  EXPECT_EQ(query_int(*connection, "SELECT count(*) FROM t"), 0);
}

TEST(DbTransaction, FailedStatementInsideLeavesNothingBehind) {
  TempDir dir;
  auto connection = Connection::open(testing::db_settings_for(dir / "a.db"));
  ASSERT_TRUE(connection);
  exec_ok(*connection, "CREATE TABLE t (x INTEGER UNIQUE)");
  {
    auto tx = Transaction::begin(*connection);
    ASSERT_TRUE(tx);
    exec_ok(*connection, "INSERT INTO t VALUES (1)");
    // The violated UNIQUE rule undoes this statement alone; SQLite keeps the transaction open,
    // with the first row still pending. That row disappears when the scope ends without a commit.
    auto duplicate = connection->execute("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(duplicate);
    EXPECT_TRUE(duplicate.error().is_constraint());
  }
  EXPECT_EQ(query_int(*connection, "SELECT count(*) FROM t"), 0);
}

}  // namespace
}  // namespace quillory::db
