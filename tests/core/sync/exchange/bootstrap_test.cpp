// Starting a catalogue from a snapshot on the share: what is replaced and what is kept, and how
// a snapshot that does not load is refused for the next older one.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "core/db/connection.h"
#include "core/library/library_paths.h"
#include "core/oplog/op.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_load.h"
#include "core/sync/exchange/snapshot_writer.h"
#include "tests/core/sync/exchange/computers.h"
#include "tests/support/captured_log.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDay = 86'400'000;
const std::string kPerson = "67e55044-10b1-426f-9247-bb680e5fe0c8";

class Bootstrap : public ::testing::Test {
 protected:
  // The folder's name holds what a file: URI must escape.
  SharedLibrary library_{"photos ?#%41 & co"};
  Computer& a_ = library_.add_computer();
  Uuid album_ = Uuid::new_v4();

  void SetUp() override { a_.insert_asset(1, hash_of(1)); }
  fs::path snapshots() const { return snapshots_dir(library_.root()); }
  fs::path database_of(const Hlc& hlc) const { return snapshots() / snapshot_db_file_name(hlc); }

  // Publishes a snapshot of `a_` and returns its stamp; a day passes first so that one is due.
  Hlc snapshot_of_a() {
    a_.clock.set(a_.clock.now() + kDay);
    const auto written = snapshot_write(a_.site());
    EXPECT_TRUE(written) << (written ? "" : written.error().message());
    return snapshot_list(*a_.share, snapshots()).value().back();
  }
  void a_publishes(EntityKey entity, OpField field, OpValue value) {
    a_.change(std::move(entity), field, std::move(value));
    ASSERT_TRUE(a_.flush());
  }
  void prune_a(std::uint64_t segment) {
    ASSERT_TRUE(fs::remove(device_sync_dir(library_.root(), a_.device) / segment_file_name(segment)));
  }
  // The only snapshot on the share, written by a computer that has read what is there, claims
  // `claimed` segments of `device`, none of `unclaimed`, and holds what `sql` made of its rows.
  void forged_snapshot(const Uuid& device, std::uint64_t claimed, const std::string& sql,
                       const std::optional<Uuid>& unclaimed = std::nullopt) {
    auto& forger = library_.add_computer(a_.clock.now());
    ASSERT_TRUE(forger.pull());
    forger.exec("INSERT OR REPLACE INTO sync_cursor (device, last_seq) VALUES ('" + device.to_string() + "', " +
                std::to_string(claimed) + ")");
    if (unclaimed) forger.exec("DELETE FROM sync_cursor WHERE device = '" + unclaimed->to_string() + "'");
    forger.exec(sql);
    forger.clock.set(forger.clock.now() + kDay);
    ASSERT_TRUE(snapshot_write(forger.site()));
    ASSERT_EQ(snapshot_list(*forger.share, snapshots()).value().size(), 1u);
  }
  // A computer whose clock stood an hour before the share's first change.
  Computer& joining() {
    auto& b = library_.add_computer(1'700'000'000'000 - 3'600'000);
    b.insert_asset(1, hash_of(1));
    return b;
  }
};

TEST_F(Bootstrap, AComputerBehindThePrunedSegmentsStartsFromTheSnapshotAndKeepsWhatIsItsOwn) {
  a_publishes(AssetKey{hash_of(1)}, OpField::Favorite, true);
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("trip"));
  a_publishes(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  const auto hlc = snapshot_of_a();
  a_publishes(AssetKey{hash_of(1)}, OpField::Rating, std::uint64_t{2});
  for (std::uint64_t segment = 1; segment <= 3; ++segment) prune_a(segment);

  auto& b = joining();
  b.exec("INSERT INTO people (id, name) VALUES ('" + kPerson + "', 'found here only')");
  b.change(AssetKey{hash_of(1)}, OpField::DeletedAt, std::int64_t{5});   // unsent, no clock in the snapshot
  b.change(AssetKey{hash_of(1)}, OpField::Favorite, false);             // unsent, older than the snapshot's
  std::ofstream(snapshot_loading_path(b.catalogue_file).string() + "-wal") << "left by a crash";
  b.clock.set(a_.clock.now() - 3'600'000);  // and runs an hour behind when it pulls

  const auto pulled = b.pull();
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_TRUE(pulled->bootstrapped);
  EXPECT_EQ(pulled->segments, 1u);  // the one after the snapshot's read position
  EXPECT_EQ(b.remote_changes.load(), pulled->applied + 1);
  EXPECT_EQ(b.text_of("SELECT favorite || ',' || ifnull(rating, 'none') || ',' || ifnull(deleted_at, 'none') FROM assets"), "1,2,5");
  EXPECT_EQ(b.text_of("SELECT name FROM albums"), "trip");
  EXPECT_EQ(b.text_of("SELECT value_json FROM library_settings"), "\"dark\"");
  EXPECT_EQ(b.text_of("SELECT name FROM people"), "found here only");
  EXPECT_EQ(b.text_of("SELECT count(*) FROM sync_outbox"), "2");
  EXPECT_EQ(b.text_of("SELECT last_seq FROM sync_cursor WHERE device = '" + a_.device.to_string() + "'"), "4");
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    EXPECT_FALSE(fs::exists(snapshot_loading_path(b.catalogue_file).string() + suffix)) << suffix;
  }
  // The next local change is stamped after the snapshot, though this computer's clock is behind.
  b.change(SettingKey{"late"}, OpField::Setting, Json(1));
  EXPECT_GT(b.text_of("SELECT hlc FROM sync_field_clock WHERE entity = 'setting:late'"), sort_key(hlc));
  // Having read positions now, the next pull does not start again.
  EXPECT_FALSE(b.pull().value().bootstrapped);
}

// Ways a snapshot on the share can be unusable; each leaves the older snapshot to be loaded.
void run_sql(const fs::path& database, std::string_view sql) {
  auto connection =
      db::Connection::open({.file = database, .create_if_missing = false, .journal_mode = db::JournalMode::Delete})
          .value();
  ASSERT_TRUE(connection.execute(sql)) << sql;
}

void cut_in_half(const fs::path& database) {
  const auto size = fs::file_size(database);
  fs::resize_file(database, size / 2);
}

void overwrite_pages(const fs::path& database) {
  std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(4096 + 8);  // past the header, inside the first table's pages
  const std::string junk(3000, '\x5a');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

TEST_F(Bootstrap, ASnapshotThatDoesNotLoadGivesWayToTheNextOlderOne) {
  const struct {
    std::string what;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"its database is missing", [](const fs::path& db) { fs::remove(db); }},
      {"it is no database", [](const fs::path& db) { std::ofstream(db, std::ios::trunc) << std::string(8192, 'q'); }},
      {"it is cut short", cut_in_half},
      {"its pages are damaged", overwrite_pages},
      {"a table is missing", [](const fs::path& db) { run_sql(db, "DROP TABLE sync_pending"); }},
      {"a column is missing", [](const fs::path& db) { run_sql(db, "ALTER TABLE albums DROP COLUMN members_cleared_hlc"); }},
      {"a table is a view",
       [](const fs::path& db) { run_sql(db, "DROP TABLE library_settings; CREATE VIEW library_settings AS "
                                            "SELECT 'k' AS key, '1' AS value_json"); }},
      {"an album's id is not a UUID", [](const fs::path& db) { run_sql(db, "UPDATE albums SET id = 'not-a-uuid'"); }},
      {"an album's flag is text", [](const fs::path& db) { run_sql(db, "UPDATE albums SET deleted = 'no'"); }},
      {"its rows break the catalogue's rules",
       [](const fs::path& db) {
         run_sql(db, "DROP TABLE library_settings; CREATE TABLE library_settings (key, value_json);"
                     "INSERT INTO library_settings VALUES ('theme', NULL)");
       }},
      {"it is a link out of the share",
       [](const fs::path& db) {
         const auto outside = db.parent_path().parent_path().parent_path().parent_path() / "elsewhere.sqlite";
         fs::copy_file(db, outside);
         fs::remove(db);
         fs::create_symlink(outside, db);
       }},
  };
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("first"));
  snapshot_of_a();
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("second"));
  const auto newest = snapshot_of_a();
  const auto pristine = database_of(newest).string() + ".pristine";
  fs::copy_file(database_of(newest), pristine);
  prune_a(1);  // so that a new computer cannot read all it lacks
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(database_of(newest));
    fs::copy_file(pristine, database_of(newest));
    c.spoil(database_of(newest));
    Computer b(library_.root(), a_.catalogue_file.parent_path() / ("b-" + std::to_string(&c - cases) + ".db"),
               library_.held, 3, a_.clock.now());
    const auto pulled = b.pull();
    ASSERT_TRUE(pulled) << pulled.error().message();
    EXPECT_TRUE(pulled->bootstrapped);
    // The older snapshot reaches segment 1 of the computer that wrote it: the pull reads the next.
    EXPECT_EQ(pulled->segments, 1u);
    EXPECT_EQ(b.text_of("SELECT name FROM albums"), "second");
  }
}

TEST_F(Bootstrap, TrashThatArrivesInASnapshotIsNotedWithTheTimeItArrived) {
  a_publishes(AssetKey{hash_of(1)}, OpField::DeletedAt, std::int64_t{1});
  snapshot_of_a();
  a_publishes(AssetKey{hash_of(1)}, OpField::Rating, std::uint64_t{2});
  prune_a(1);
  auto& b = joining();
  ASSERT_TRUE(b.pull().value().bootstrapped);
  EXPECT_EQ(b.text_of("SELECT deleted_at FROM assets"), "1");
  EXPECT_EQ(b.text_of("SELECT entity || '=' || received_at FROM trash_received"),
            "asset:" + hash_of(1).to_hex() + "=" + std::to_string(b.clock.now()));
}

// A device folder holding only a late segment, and a snapshot that claims it, written by a
// computer whose catalogue holds rows nobody journaled.
TEST_F(Bootstrap, AFolderThatStartsLateBesideFollowedOnesReplacesNothing) {
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("ours"));
  auto& b = joining();
  ASSERT_TRUE(b.pull());
  const Uuid gap = Uuid::new_v4();
  const Op late{Hlc{static_cast<std::uint64_t>(a_.clock.now()), 0, gap}, SettingKey{"theme"}, OpField::Setting,
                Json("dark")};
  fs::create_directories(device_sync_dir(library_.root(), gap));
  std::ofstream(device_sync_dir(library_.root(), gap) / segment_file_name(5)) << op_to_json(late).value() << "\n";
  forged_snapshot(gap, 4, "UPDATE albums SET name = 'forged'");

  const auto pulled = b.pull();
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_FALSE(pulled->bootstrapped);
  EXPECT_EQ(pulled->gaps, 1u) << "the late folder waits for its first segments";
  EXPECT_EQ(b.text_of("SELECT name FROM albums"), "ours");
}

// A young catalogue: this computer has published a change and read nothing yet. Beside it a
// device folder holds only a late segment, and a snapshot claims that device's earlier ones,
// alone or with this computer's one segment: this computer lacks nothing it could read, so its
// albums stay its own.
TEST_F(Bootstrap, AYoungCatalogueIsNotReplacedForALateFolder) {
  const Uuid gap = Uuid::new_v4();
  const Op late{Hlc{static_cast<std::uint64_t>(a_.clock.now()), 0, gap}, SettingKey{"theme"}, OpField::Setting,
                Json("dark")};
  fs::create_directories(device_sync_dir(library_.root(), gap));
  std::ofstream(device_sync_dir(library_.root(), gap) / segment_file_name(5)) << op_to_json(late).value() << "\n";
  for (const bool with_this_computer : {false, true}) {
    SCOPED_TRACE(with_this_computer ? "the vector names this computer too" : "the vector names the late device");
    auto& b = joining();
    b.change(AlbumKey{Uuid::new_v4()}, OpField::AlbumName, std::string("mine"));
    ASSERT_TRUE(b.flush());
    fs::remove_all(snapshots());
    // The forger read this computer's segment: without it, the vector claims less than the database holds.
    forged_snapshot(gap, 4, "UPDATE albums SET name = 'forged'",
                    with_this_computer ? std::nullopt : std::optional<Uuid>(b.device));
    const auto pulled = b.pull();
    ASSERT_TRUE(pulled) << pulled.error().message();
    EXPECT_FALSE(pulled->bootstrapped);
    EXPECT_EQ(b.text_of("SELECT group_concat(DISTINCT name) FROM albums"), "mine");
  }
}

// A new computer that must start from a snapshot, with a change it has not sent yet, and the
// only snapshot claiming a segment of this computer that it never published (its folder is still
// empty, so no other claim is beyond the share): loading it would move the cursor past that
// change when it is sent, for good.
TEST_F(Bootstrap, ASnapshotClaimingMoreOfThisComputersSegmentsThanItPublishedIsPassedBy) {
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("shared"));
  a_publishes(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  auto& b = joining();
  b.change(AlbumKey{Uuid::new_v4()}, OpField::AlbumName, std::string("mine"));
  forged_snapshot(b.device, 1, "UPDATE albums SET name = 'forged'");
  prune_a(1);

  CapturedLog::instance().take();
  const auto pulled = b.pull();
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_FALSE(pulled->bootstrapped);
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(),
                               "op log: a snapshot claims segments that were never published, it is passed by"),
            1u);
  EXPECT_EQ(b.text_of("SELECT group_concat(name) FROM albums"), "mine");
}

TEST_F(Bootstrap, AFailureInsideTheReplacementLeavesTheCatalogueAsItWas) {
  a_publishes(AlbumKey{album_}, OpField::AlbumName, std::string("shared"));
  const auto hlc = snapshot_of_a();
  run_sql(database_of(hlc), "DROP TABLE library_settings; CREATE TABLE library_settings (key, value_json);"
                            "INSERT INTO library_settings VALUES ('theme', NULL)");
  prune_a(1);

  auto& b = joining();
  b.change(AlbumKey{album_}, OpField::AlbumName, std::string("mine"));
  b.change(SettingKey{"theme"}, OpField::Setting, Json("light"));
  const auto before = canonical_dump(b.pool) + b.text_of("SELECT wall_ms || '/' || counter FROM sync_clock");
  const auto pulled = b.pull();
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_FALSE(pulled->bootstrapped);
  EXPECT_EQ(b.remote_changes.load(), 0u);
  EXPECT_EQ(canonical_dump(b.pool) + b.text_of("SELECT wall_ms || '/' || counter FROM sync_clock"), before);
  EXPECT_EQ(b.text_of("SELECT count(*) FROM sync_cursor"), "0");
  EXPECT_FALSE(fs::exists(snapshot_loading_path(b.catalogue_file)));
}

}  // namespace
}  // namespace quillory::testing
