/*
 * Applies small migration lists to a SQLite file of its own for each test, then reads the outcome
 * back from the database itself. apply_migrations takes a connection and an ordered span of
 * migrations, and keeps one row per migration in schema_migrations, from which schema_version
 * takes its answer. Later runs compare those rows with the list they are given, so several tests
 * first apply a prefix, alter a row by hand and run again. The last tests cover foreign key
 * enforcement, which a run switches off and must restore.
 */
#include "core/db/migrator.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::db {
namespace {

using quillory::testing::column_texts;
using quillory::testing::exec_ok;
using quillory::testing::query_int;
using quillory::testing::TempDir;

// Migration 2 also inserts a row into a, so the row count of a tells how often it took effect: 0
// after a rollback, 1 after one run, 2 if it were repeated.
constexpr std::array<Migration, 3> kMigrations{{
    {1, "first", "CREATE TABLE a (x INTEGER);"},
    {2, "second", "CREATE TABLE b (y INTEGER); INSERT INTO a VALUES (1);"},
    {3, "third", "CREATE TABLE c (z INTEGER);"},
}};

// GoogleTest builds a new fixture for each test, so no schema carries over. Members are destroyed
// in reverse order, which ends the connection before dir_.
class Migrator : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(testing::db_settings_for(dir_ / "m.db"));
    ASSERT_TRUE(opened) << opened.error().text();
    connection_.emplace(std::move(*opened));
  }
  Connection& db() { return *connection_; }
  std::vector<std::string> tables() {
    return column_texts(db(), "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  }

  TempDir dir_;
  std::optional<Connection> connection_;
};

TEST(MigrationChecksum, IsTheSha384OfTheSqlText) {
  const auto digest = migration_checksum("abc");
  // SHA-384("abc") from FIPS 180-2.
  EXPECT_EQ(digest[0], 0xcb);
  // The digest has 48 bytes, so index 47 below is the last one.
  EXPECT_EQ(digest[1], 0x00);
  EXPECT_EQ(digest[47], 0xa7);
  // One trailing space gives another digest, so even a whitespace edit to an applied migration
  // counts as a change.
  EXPECT_NE(migration_checksum("abc "), digest);
}

TEST_F(Migrator, AppliesInOrderAndRecordsEachMigration) {
  ASSERT_TRUE(apply_migrations(db(), kMigrations));
  EXPECT_EQ(tables(), (std::vector<std::string>{"a", "b", "c", "schema_migrations"}));
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM a"), 1);
  EXPECT_EQ(column_texts(db(), "SELECT description FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"first", "second", "third"}));
  // A row is counted only if it meets all the conditions, so 3 means that every migration was
  // recorded in full.
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM schema_migrations WHERE success = 1 "
                            "AND length(checksum) = 48 AND execution_time >= 0 "
                            "AND installed_on IS NOT NULL"),
            3);
  EXPECT_EQ(*schema_version(db()), 3);
}

TEST_F(Migrator, RunningAgainAppliesOnlyWhatIsMissing) {
  ASSERT_TRUE(apply_migrations(db(), std::span(kMigrations).first(1)));
  EXPECT_EQ(*schema_version(db()), 1);
  // Joining the columns into one text lets a single comparison notice a rewrite of any of them.
  const auto recorded = column_texts(db(), "SELECT hex(checksum) || installed_on || execution_time "
                                           "FROM schema_migrations");
  // The first of these runs has migrations 2 and 3 to do, the second has none.
  ASSERT_TRUE(apply_migrations(db(), kMigrations));
  ASSERT_TRUE(apply_migrations(db(), kMigrations));
  EXPECT_EQ(*schema_version(db()), 3);
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM a"), 1) << "migration 2 ran once";
  EXPECT_EQ(column_texts(db(), "SELECT hex(checksum) || installed_on || execution_time "
                               "FROM schema_migrations WHERE version = 1"),
            recorded);
}

TEST_F(Migrator, SchemaVersionOfAnEmptyDatabaseIsZero) { EXPECT_EQ(*schema_version(db()), 0); }

TEST_F(Migrator, ChangedChecksumIsRefusedBeforeAnythingIsApplied) {
  ASSERT_TRUE(apply_migrations(db(), std::span(kMigrations).first(2)));
  // The replacement has the right length but not the digest of migration 1, so only comparing the
  // bytes reveals it.
  exec_ok(db(), "UPDATE schema_migrations SET checksum = zeroblob(48) WHERE version = 1");
  auto result = apply_migrations(db(), kMigrations);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "migration 1 was previously applied but has been modified");
  // Migration 3 was still pending. Version 2 and the absence of table c show that the recorded
  // rows are checked before pending work starts.
  EXPECT_EQ(*schema_version(db()), 2);
  EXPECT_EQ(tables(), (std::vector<std::string>{"a", "b", "schema_migrations"}));
}

TEST_F(Migrator, VersionUnknownToTheProgramIsRefusedAndNothingChanges) {
  ASSERT_TRUE(apply_migrations(db(), std::span(kMigrations).first(1)));
  // kMigrations ends at 3, so the recorded version 9 has no counterpart in the list, while 2 and 3
  // are pending and must stay so.
  exec_ok(db(), "INSERT INTO schema_migrations (version, description, success, checksum, "
                "execution_time) VALUES (9, 'from a newer build', true, zeroblob(48), 1)");
  auto result = apply_migrations(db(), kMigrations);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(),
            "migration 9 was previously applied but is missing in the resolved migrations");
  EXPECT_EQ(tables(), (std::vector<std::string>{"a", "schema_migrations"}));
}

TEST_F(Migrator, FailingMigrationLeavesNoTraceAndIsTriedAgainNextTime) {
  // The third statement of migration 2 fails after the first two have succeeded, so the rollback
  // has both a new table and a new row to undo.
  const std::array<Migration, 2> broken{{
      kMigrations[0],
      {2, "second", "CREATE TABLE b (y INTEGER); INSERT INTO a VALUES (1); INSERT INTO nowhere VALUES (1);"},
  }};
  auto result = apply_migrations(db(), broken);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "while executing migration 2: no such table: nowhere");
  EXPECT_EQ(tables(), (std::vector<std::string>{"a", "schema_migrations"}));
  EXPECT_EQ(query_int(db(), "SELECT count(*) FROM a"), 0);
  EXPECT_EQ(*schema_version(db()), 1) << "migration 1 stays applied";
  // A transaction left open here would get in the way of the next run on this connection.
  EXPECT_FALSE(db().in_transaction());

  // Version 2 now has different SQL and is still accepted, because the failed attempt recorded no
  // checksum to compare with.
  ASSERT_TRUE(apply_migrations(db(), kMigrations));
  EXPECT_EQ(*schema_version(db()), 3);
}

TEST_F(Migrator, HalfAppliedMigrationIsNotRetriedOnItsOwn) {
  ASSERT_TRUE(apply_migrations(db(), std::span(kMigrations).first(1)));
  // A row with success = false marks version 2 as begun but not finished. The run stops at it
  // instead of executing the SQL again over an unknown state.
  exec_ok(db(), "INSERT INTO schema_migrations (version, description, success, checksum, "
                "execution_time) VALUES (2, 'second', false, zeroblob(48), -1)");
  auto result = apply_migrations(db(), kMigrations);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("migration 2 is partially applied"), std::string::npos)
      << result.error().text();
  EXPECT_EQ(tables(), (std::vector<std::string>{"a", "schema_migrations"}));
}

TEST_F(Migrator, MigrationThatLeavesADanglingReferenceFails) {
  // Table p is empty, so the value 7 refers to nothing. With enforcement off during a run the
  // INSERT itself goes through, and the dangling row has to be found before the migration is
  // committed.
  const std::array<Migration, 2> dangling{{
      {1, "parents", "CREATE TABLE p (id INTEGER PRIMARY KEY);"},
      {2, "children", "CREATE TABLE c (p INTEGER REFERENCES p(id)); INSERT INTO c VALUES (7);"},
  }};
  auto result = apply_migrations(db(), dangling);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(),
            "while executing migration 2: a row of table c refers to a missing row of table p");
  EXPECT_EQ(*schema_version(db()), 1);
  EXPECT_EQ(tables(), (std::vector<std::string>{"p", "schema_migrations"}));
}

TEST_F(Migrator, ConnectionWhoseForeignKeysStayOffIsClosed) {
  // Only switching on is refused, so the run gets past switching off and fails when it restores
  // enforcement.
  testing::refuse_statements(db(), SQLITE_PRAGMA, "foreign_keys", "ON");
  auto result = apply_migrations(db(), kMigrations);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("foreign keys could not be switched back on"),
            std::string::npos)
      << result.error().text();
  // Without enforcement, later writes could store dangling rows unnoticed. Closing the connection
  // turns them into errors.
  EXPECT_FALSE(db().is_open());
  EXPECT_FALSE(db().execute("INSERT INTO a VALUES (1)"));
}

TEST_F(Migrator, NothingRunsWhenForeignKeysCannotBeSwitchedOff) {
  testing::refuse_statements(db(), SQLITE_PRAGMA, "foreign_keys", "OFF");
  auto result = apply_migrations(db(), kMigrations);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("foreign keys could not be switched off"), std::string::npos)
      << result.error().text();
  EXPECT_EQ(*schema_version(db()), 0);
  EXPECT_EQ(query_int(db(), "PRAGMA foreign_keys"), 1);
}

TEST_F(Migrator, ForeignKeysAreBackOnAfterARun) {
  ASSERT_TRUE(apply_migrations(db(), kMigrations));
  EXPECT_EQ(query_int(db(), "PRAGMA foreign_keys"), 1);
}

}  // namespace
}  // namespace quillory::db
