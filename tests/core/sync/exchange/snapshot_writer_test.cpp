// Writing a snapshot: when one is due, and what the published copy holds.
#include <gtest/gtest.h>

#include <fstream>

#include "core/db/connection.h"
#include "core/library/library_paths.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_writer.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDay = 86'400'000;

// One shared library with a single computer, whose catalogue holds one asset row. Tests change
// that catalogue, flush, call snapshot_write and then look at what was published in the shared
// folder.
class SnapshotWriter : public ::testing::Test {
 protected:
  void SetUp() override { a_.insert_asset(1, hash_of(1)); }
  fs::path dir() const { return snapshots_dir(library_.root()); }
  std::vector<Hlc> listed() const { return snapshot_list(*a_.share, dir()).value(); }
  // One column of every row of a query on the published database.
  std::vector<std::string> rows_of(const Hlc& hlc, std::string_view sql) {
    // Creation is switched off so that a wrong or missing snapshot name fails here instead of
    // opening a new, empty database.
    auto connection =
        db::Connection::open({.file = dir() / (sort_key(hlc) + ".sqlite"), .create_if_missing = false}).value();
    auto query = connection.prepare(sql).value();
    std::vector<std::string> out;
    while (query.step().value()) out.push_back(query.column_text(0));
    return out;
  }

  // Must be declared before a_, which is a reference obtained from it.
  SharedLibrary library_;
  Computer& a_ = library_.add_computer();
};

// The call reports success but publishes nothing, so callers cannot take success to mean that a
// snapshot exists.
TEST_F(SnapshotWriter, NothingIsWrittenBeforeAnySegmentWasRead) {
  ASSERT_TRUE(snapshot_write(a_.site()));
  EXPECT_TRUE(listed().empty());
}

TEST_F(SnapshotWriter, TheCopyCarriesIntentOnlyAndAssetStatesAsWaitingOperations) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  a_.change(AssetKey{hash_of(2)}, OpField::Rating, std::uint64_t{3});  // no row here: stays waiting
  // With its waiting operation gone, the rating of asset 2 has only its clock entry left in this
  // catalogue. The copy must drop that entry too, as the entity query further down checks.
  a_.exec("DELETE FROM sync_pending");  // ... unless nothing waits for it any more: then dropped
  a_.change(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  // The table is really named with a double quote inside. Dropping it from the copy works only if
  // its name is quoted with that character doubled.
  a_.exec(R"(CREATE TABLE "we""ird" (x))");
  ASSERT_TRUE(a_.flush());
  ASSERT_TRUE(snapshot_write(a_.site()));
  ASSERT_EQ(listed().size(), 1u);
  const auto hlc = listed()[0];
  EXPECT_EQ(hlc.device, a_.device);
  // The assets table is not in the copy, since its rows belong to one computer. What was decided
  // about an asset has to travel in sync_pending instead.
  EXPECT_EQ(rows_of(hlc, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY 1"),
            (std::vector<std::string>{"album_members", "albums", "library_settings", "people", "sync_field_clock",
                                      "sync_pending"}));
  // The source's own sync_pending was emptied above, so this one row was made for the copy from
  // the favorite set on asset 1.
  const auto waiting = rows_of(hlc, "SELECT op_json FROM sync_pending");
  ASSERT_EQ(waiting.size(), 1u);
  const auto op = op_from_json(waiting[0]).value();
  EXPECT_EQ(op.field, OpField::Favorite);
  EXPECT_EQ(op.value, OpValue{true});
  EXPECT_EQ(rows_of(hlc, "SELECT entity FROM sync_field_clock ORDER BY 1"),
            (std::vector<std::string>{"asset:" + hash_of(1).to_hex(), "setting:theme"}));
  const auto vector = snapshot_vector_read(*a_.share, dir(), hlc).value().value();
  EXPECT_EQ(vector.devices.at(a_.device), 1u);  // its own segment, read back before the copy
  EXPECT_EQ(std::to_string(vector.catalog_version), a_.text_of("SELECT max(version) FROM schema_migrations"));
  // The building copy next to the catalogue is gone once the snapshot is published.
  EXPECT_FALSE(fs::exists(snapshot_building_path(a_.catalogue_file)));
}

TEST_F(SnapshotWriter, OnePerDayAndNoneWhenNothingChangedSinceTheNewestOnTheShare) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  ASSERT_TRUE(snapshot_write(a_.site()));
  // One millisecond short of a day: the change below is new, yet no second snapshot may appear.
  // The extra millisecond further down completes the day and makes it due.
  a_.clock.set(a_.clock.now() + kDay - 1);
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, false);
  ASSERT_TRUE(snapshot_write(a_.site()));
  EXPECT_EQ(listed().size(), 1u);
  a_.clock.set(a_.clock.now() + 1);
  ASSERT_TRUE(snapshot_write(a_.site()));
  EXPECT_EQ(listed().size(), 2u);

  // Another computer that has read exactly what the newest snapshot covers writes none.
  auto& b = library_.add_computer(a_.clock.now());
  // After the pull b knows what the newest snapshot covers, so its own write succeeds without
  // adding one, although b has never written any.
  ASSERT_TRUE(b.pull());
  ASSERT_TRUE(snapshot_write(b.site()));
  EXPECT_EQ(listed().size(), 2u);
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  // b has not pulled again, but the write takes in a_'s new segment and finds something to cover.
  // No clock moved since a_'s last snapshot, so the one-day spacing does not count a snapshot by
  // another computer.
  ASSERT_TRUE(snapshot_write(b.site()));
  EXPECT_EQ(listed().size(), 3u);
}

// The rows are inserted directly, without operations. Whether something belongs in the copy is
// then decided by sync_field_clock, which knows the face and the first person but not the second.
TEST_F(SnapshotWriter, FacesTravelAsAssignmentsAndOnlyPeopleWithOperationsStay) {
  const std::string face = "11111111-2222-4333-8444-555555555555";
  const std::string person = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  a_.exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('" + face +
          "', '00000000-0000-4000-8000-000000000001', '" + person + "')");
  a_.exec("INSERT INTO people (id, name) VALUES ('" + person + "', 'named'), ('" + Uuid::new_v4().to_string() +
          "', 'found by this computer alone')");
  a_.exec("INSERT INTO sync_field_clock (entity, field, hlc, precedence) VALUES ('face:" + face +
          "', 'face_person', '" + sort_key({1, 0, a_.device}) + "', 0), ('person:" + person + "', 'person_name', '" +
          sort_key({1, 0, a_.device}) + "', 0)");
  // Needed only to get a segment flushed and read; without one no snapshot would be written.
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  ASSERT_TRUE(snapshot_write(a_.site()));
  const auto hlc = listed().at(0);
  EXPECT_EQ(rows_of(hlc, "SELECT id FROM people"), std::vector<std::string>{person});
  // The copy has no faces table, so the link between face and person has to arrive as an
  // operation.
  const auto line = rows_of(hlc, "SELECT op_json FROM sync_pending WHERE field = 'face_person'");
  ASSERT_EQ(line.size(), 1u);
  const auto op = op_from_json(line[0]).value();
  // The inner parentheses keep the comma between the braces from splitting the macro's arguments.
  EXPECT_EQ(op.value, OpValue{(FaceAssignment{Uuid::parse(person), OpSource::Automatic})});
}

TEST_F(SnapshotWriter, ALeftoverBuildingCopyIsReplaced) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  // The leftover is not even a database, so the write can succeed only by replacing it, not by
  // opening it and carrying on.
  std::ofstream(snapshot_building_path(a_.catalogue_file)) << "left by a crash";
  ASSERT_TRUE(snapshot_write(a_.site()));
  EXPECT_EQ(listed().size(), 1u);
}

}  // namespace
}  // namespace quillory::testing
