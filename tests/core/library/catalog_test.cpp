#include "core/library/catalog.h"

#include <gtest/gtest.h>

#include "core/library/catalog_migrations.h"
#include "core/library/library_sql.h"
#include "platform/files.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::column_texts;
using testing::exec_ok;
using testing::query_int;
using testing::TempDir;

class Catalog : public ::testing::Test {
 protected:
  std::filesystem::path file() const {
    return dir_ / "libraries" / "0b9d4c1e-3f7a-4d2b-9c8e-1a2b3c4d5e6f" / "catalog.db";
  }
  // Runs `change` on a catalogue migrated up to `version`, with its own connection.
  void prepare(std::size_t version, std::string_view change = {}) {
    std::filesystem::create_directories(file().parent_path());
    auto connection = db::Connection::open(catalog_connection_settings(file()));
    ASSERT_TRUE(connection) << connection.error().text();
    ASSERT_TRUE(db::apply_migrations(*connection, catalog_migrations().first(version)));
    if (!change.empty()) exec_ok(*connection, change);
  }
  std::string bytes() const { return platform::read_file(file()).value_or("<unreadable>"); }

  TempDir dir_;
};

TEST_F(Catalog, FirstInitialisationCreatesTheFileAndAppliesEveryMigration) {
  auto pool = catalog_initialize(file());
  ASSERT_TRUE(pool) << pool.error().message();
  EXPECT_TRUE(std::filesystem::is_regular_file(file()));
  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  EXPECT_EQ(column_texts(**connection, "SELECT version FROM schema_migrations WHERE success = 1 "
                                       "ORDER BY version"),
            (std::vector<std::string>{"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                      "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23",
                                      "24", "25", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35"}));
  EXPECT_EQ(*db::schema_version(**connection), 35);
  EXPECT_EQ(column_texts(**connection, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(Catalog, OpeningAgainAppliesNothingAndChangesNoBookkeepingRow) {
  const char* rows = "SELECT version || description || installed_on || hex(checksum) || "
                     "execution_time FROM schema_migrations ORDER BY version";
  std::vector<std::string> before;
  {
    auto pool = catalog_initialize(file());
    ASSERT_TRUE(pool);
    before = column_texts(**pool->acquire(), rows);
  }
  auto pool = catalog_connect(file());
  ASSERT_TRUE(pool);
  ASSERT_TRUE(run_migrations(*pool));
  EXPECT_EQ(column_texts(**pool->acquire(), rows), before);
}

TEST_F(Catalog, ChangedChecksumOfAnAppliedMigrationFailsTheOpenAndAppliesNothing) {
  prepare(10, "UPDATE schema_migrations SET checksum = zeroblob(48) WHERE version = 7");
  auto pool = catalog_initialize(file());
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error().kind, LibraryErrorKind::Migration);
  EXPECT_EQ(pool.error().message(),
            "migration error: migration 7 was previously applied but has been modified");
  auto connection = db::Connection::open(catalog_connection_settings(file()));
  ASSERT_TRUE(connection);
  EXPECT_EQ(*db::schema_version(*connection), 10);
}

TEST_F(Catalog, CatalogueOfANewerProgramIsRefusedAndLeftAsItWas) {
  const std::string later = std::to_string(catalog_migrations().size() + 1);
  prepare(catalog_migrations().size(), "INSERT INTO schema_migrations (version, description, success, checksum, "
                                       "execution_time) VALUES (" + later + ", 'future', true, zeroblob(48), 5)");
  const std::string before = bytes();
  {
    auto pool = catalog_connect(file());
    ASSERT_TRUE(pool);
    auto migrated = run_migrations(*pool);
    ASSERT_FALSE(migrated);
    EXPECT_EQ(migrated.error().message(),
              "migration error: migration " + later + " was previously applied but is missing in the "
              "resolved migrations");
  }
  EXPECT_EQ(bytes(), before);
}

TEST_F(Catalog, FileThatIsNotADatabaseIsADatabaseErrorAndStaysUntouched) {
  std::filesystem::create_directories(file().parent_path());
  ASSERT_TRUE(platform::write_file_synced(file(), std::string(4096, 'x')));
  auto pool = catalog_initialize(file());
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(pool.error().message(), "database error: file is not a database");
  EXPECT_EQ(bytes(), std::string(4096, 'x'));
}

// SQLite's own words would have the user free space on the library's disk.
TEST_F(Catalog, AFullCatalogueIsSaidToBeThisComputersDataFolder) {
  auto pool = catalog_initialize(file());
  ASSERT_TRUE(pool) << pool.error().message();
  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  exec_ok(**connection, "CREATE TABLE filler (bytes BLOB)");
  exec_ok(**connection, "PRAGMA max_page_count = " + std::to_string(query_int(**connection, "PRAGMA page_count")));
  auto full = library_sql::run(**connection, "INSERT INTO filler VALUES (zeroblob(1000000))", {});
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message(),
            "database error: this computer's data folder, which holds the library's catalogue, is full (database or "
            "disk is full)");
}

TEST_F(Catalog, FolderThatCannotBeCreatedIsAnIoErrorNamingIt) {
  std::filesystem::create_directories(dir_ / "libraries");
  ASSERT_TRUE(platform::write_file_synced(file().parent_path(), "a file in the way"));
  auto pool = catalog_connect(file());
  ASSERT_FALSE(pool);
  EXPECT_EQ(pool.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(pool.error().path, file().parent_path());
}

TEST_F(Catalog, DiscardRemovesTheFolderAndALaterOpenStartsEmpty) {
  {
    auto pool = catalog_initialize(file());
    ASSERT_TRUE(pool);
    ASSERT_TRUE(platform::write_file_synced(file().parent_path() / "device_settings.json", "{}"));
    catalog_discard(*pool, file());
    EXPECT_TRUE(pool->is_closed());
  }
  EXPECT_FALSE(std::filesystem::exists(file().parent_path()));
  auto pool = catalog_connect(file());
  ASSERT_TRUE(pool);
  EXPECT_EQ(*db::schema_version(**pool->acquire()), 0);
}

TEST_F(Catalog, LibraryCatalogueLivesInTheLocalDataFolderUnderItsUuid) {
  DeviceContext device;
  device.local_data_dir = dir_ / "local";
  const auto library = Uuid::new_v4();
  const auto folder = device.local_data_dir / "libraries" / library.to_string();
  auto pool = catalog_initialize(device, library);
  ASSERT_TRUE(pool) << pool.error().message();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "catalog.db"));
  EXPECT_EQ(pool->connection_settings().file, folder / "catalog.db");
  catalog_discard(*pool, device, library);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(device.local_data_dir / "libraries"));
}

TEST_F(Catalog, PoolCarriesTheCatalogueSettings) {
  auto pool = catalog_connect(file());
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->pool_settings().max_connections, 10u);
  EXPECT_EQ(pool->pool_settings().acquire_timeout, std::chrono::seconds(30));
  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  EXPECT_EQ(query_int(**connection, "PRAGMA foreign_keys"), 1);
  // The wait for a busy catalogue is the connection's own handler, which the pragma does not show.
  EXPECT_EQ(pool->connection_settings().busy_timeout, std::chrono::seconds(5));
}

}  // namespace
}  // namespace quillory
