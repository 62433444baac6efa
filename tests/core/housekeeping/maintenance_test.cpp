/*
 * Checks the housekeeping pass that deletes stale subject masks and face crops and records its
 * run, and the rule that decides when the next run is due. The tests lay down asset, edit and face
 * rows plus files under the library root, call pass() with a chosen start time, and look at which
 * files remain. Time is an argument, so file ages are set by back-dating against kStart instead of
 * waiting. Some tests repeat the pass over one library and change a single condition between runs,
 * so their steps must stay in order.
 */
#include "core/housekeeping/maintenance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <limits>

#include "core/library/lease_file.h"
#include "core/library/device_settings.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;
using testing::write_file;

// Milliseconds in a day. The 64-bit type matters: 31 * kDay is 2,678,400,000, which would overflow
// a 32-bit int.
constexpr std::int64_t kDay = 86'400'000;

class Maintenance : public testing::OpenLibraryTest {
 protected:
  // Turns a failure of the task itself into text, so a test can print it. ASSERT_TRUE(pass(...))
  // checks that a value came back, not that the value is true; the integrity result needs a second
  // dereference.
  Result<bool, std::string> pass(std::int64_t started) {
    auto ran = block_on(maintenance_pass(library_, started));
    if (!ran) return make_unexpected(ran.error().text());
    return *ran;
  }
  std::filesystem::path mask(const ContentHash& hash) { return subject_mask_path(root(), hash); }
  std::filesystem::path crop(const ContentHash& hash, const Uuid& face) { return face_crop_path(root(), hash, face); }
  // A mask written `days_before` days before the pass starts.
  std::filesystem::path old_mask(const ContentHash& hash, int days_before = 31) {
    const auto path = mask(hash);
    write_file(path);
    // The time is set after the file is written, because writing would reset it. With the default
    // of 31 days the mask is one day past the 30-day limit.
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(kStart - days_before * kDay));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when));
    return path;
  }
};

TEST_F(Maintenance, WithoutMaskOrFaceFoldersThePassSucceedsAndRecordsItsRun) {
  // Before the first pass both fields are empty, and the JSON shows them as null instead of
  // leaving them out.
  EXPECT_EQ(maintenance_status_read(library()), MaintenanceStatus{});
  EXPECT_EQ(maintenance_status_json(MaintenanceStatus{}).dump(), R"({"last_run_unix_ms":null,"integrity_ok":null})");

  auto ran = pass(kStart);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_TRUE(*ran);
  EXPECT_EQ(maintenance_status_read(library()), (MaintenanceStatus{kStart, true}));
  EXPECT_EQ(maintenance_result_json(true).dump(), R"({"integrity_ok":true})");
}

// One asset per kind of edit stack, told apart by hash seed. A mask is deleted when the stack is
// absent or holds known operations that need no mask; whenever that can't be established, the mask
// stays.
TEST_F(Maintenance, MasksGoOnlyWhenAKnownAssetNoLongerUsesThem) {
  const std::string plain = add_asset(hash_of(1), "a.jpg");
  const std::string adjusted = add_asset(hash_of(2), "b.jpg");
  add_edit(adjusted, R"({"ops":[{"type":"adjust","exposure":0.5}]})");
  const std::string broken = add_asset(hash_of(3), "c.jpg");
  add_edit(broken, "{not json");
  const std::string cut_out = add_asset(hash_of(4), "d.jpg");
  // This stack is a list within a list with no "ops" key, and the next one writes its operation as
  // an array, so a mask use has to be found in either shape.
  add_edit(cut_out, R"([[{"type":"crop_rotate"},{"type":"background_removal","mask":"subject"}]])");
  const std::string masked = add_asset(hash_of(5), "e.jpg");
  add_edit(masked, R"({"ops":[["masked_adjust","subject",true,[]]]})");
  const std::string unknown_op = add_asset(hash_of(6), "f.jpg");
  add_edit(unknown_op, R"({"ops":[{"type":"vignette"}]})");
  for (std::uint8_t seed = 1; seed <= 7; ++seed) old_mask(hash_of(seed));  // 7: no asset

  const auto folder = masks_dir(root());
  const std::string hex = hash_of(1).to_hex();
  // Near misses of the mask name, built from the hash whose real mask is deleted. The pass must
  // match the folder, the suffix and the full 64-digit hash before it removes a file.
  const std::filesystem::path untouched[] = {
      folder / (hex + ".subject.png"),                                   // not in a shard folder
      folder / hex.substr(0, 2) / (hex + ".mask.png"),                  // another suffix
      folder / hex.substr(0, 2) / (hex.substr(1) + ".subject.png"),     // 63 digits
      folder / hex.substr(0, 2) / (hex + "0.subject.png"),               // 65 digits
  };
  for (const auto& path : untouched) write_file(path);

  ASSERT_TRUE(pass(kStart));
  EXPECT_FALSE(std::filesystem::exists(mask(hash_of(1)))) << "no stack";
  EXPECT_FALSE(std::filesystem::exists(mask(hash_of(2)))) << "a stack without mask operations";
  EXPECT_TRUE(std::filesystem::exists(mask(hash_of(3)))) << "an unreadable stack";
  EXPECT_TRUE(std::filesystem::exists(mask(hash_of(4)))) << "background removal";
  EXPECT_TRUE(std::filesystem::exists(mask(hash_of(5)))) << "masked adjustment";
  EXPECT_TRUE(std::filesystem::exists(mask(hash_of(6)))) << "an operation of unknown type";
  EXPECT_TRUE(std::filesystem::exists(mask(hash_of(7)))) << "no asset with that hash";
  for (const auto& path : untouched) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

// Another computer's edit that uses a mask can arrive after the mask: a mask goes only once it is
// 30 days old, and not while operations wait in this computer's pending table.
TEST_F(Maintenance, UnusedMasksStayWhileRecentOrWhileOperationsWait) {
  add_asset(hash_of(1), "a.jpg");
  add_asset(hash_of(2), "b.jpg");
  const auto recent = old_mask(hash_of(1), 29);
  const auto old = old_mask(hash_of(2));
  // The waiting operation names an entity that is neither of these assets, yet it holds back the
  // old mask: one pending row is enough to stop mask deletion altogether.
  exec("INSERT INTO sync_pending (entity, field, op_json) VALUES ('asset:x', 'edit_stack', '{}')");
  ASSERT_TRUE(pass(kStart));
  EXPECT_TRUE(std::filesystem::exists(recent));
  EXPECT_TRUE(std::filesystem::exists(old)) << "an operation is waiting";

  // With the table empty, age alone decides: the 29-day mask stays and the 31-day mask goes.
  exec("DELETE FROM sync_pending");
  ASSERT_TRUE(pass(kStart));
  EXPECT_TRUE(std::filesystem::exists(recent));
  EXPECT_FALSE(std::filesystem::exists(old));
}

// Four files cover the cases: a face that exists, a face that doesn't, an asset this catalog
// lacks, and a name that can't be parsed. Just the second may be deleted.
TEST_F(Maintenance, CropsGoWhenTheirFaceIsGoneAndTheirAssetIsKnown) {
  const std::string asset = add_asset(hash_of(1), "a.jpg");
  const Uuid kept_face = Uuid::new_v4();
  add_face(asset, kept_face);
  const Uuid gone_face = Uuid::new_v4();
  write_file(crop(hash_of(1), kept_face));
  write_file(crop(hash_of(1), gone_face));
  write_file(crop(hash_of(9), Uuid::new_v4()));  // asset unknown here
  // The shard folder is the first two hex digits of the hash, here "01". The hash is that of a
  // known asset, so the malformed face id is what keeps this file.
  const auto odd = faces_dir(root()) / "01" / (hash_of(1).to_hex() + ".not-a-uuid.webp");
  write_file(odd);

  ASSERT_TRUE(pass(kStart));
  EXPECT_TRUE(std::filesystem::exists(crop(hash_of(1), kept_face)));
  EXPECT_FALSE(std::filesystem::exists(crop(hash_of(1), gone_face)));
  // The random face id of this crop was not kept, so the test counts the entries in its shard
  // folder instead of asking for the path.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(faces_dir(root()) / "09"), std::filesystem::directory_iterator{}), 1);
  EXPECT_TRUE(std::filesystem::exists(odd));
}

// The face never gets a row, so its crop could be deleted from the start. Each stage lifts one
// obstacle, and the last pass shows that nothing else was holding the file.
TEST_F(Maintenance, CropsStayWhileFacesArePendingOrAnotherComputerHoldsTheLease) {
  const std::string asset = add_asset(hash_of(1), "a.jpg");
  const Uuid face = Uuid::new_v4();
  write_file(crop(hash_of(1), face));

  // The pending asset is a different one from the crop's, so an unfinished scan anywhere in the
  // catalog protects all crops.
  const std::string waiting = add_asset(hash_of(2), "b.jpg", std::nullopt, "pending");
  ASSERT_TRUE(pass(kStart));
  EXPECT_TRUE(std::filesystem::exists(crop(hash_of(1), face))) << "a photo awaits the face scan";

  // Clearing the pending status first leaves the lease as the sole reason for the next pass to
  // keep the crop.
  exec("UPDATE assets SET face_scan_status = 'scanned' WHERE id = '" + waiting + "'");
  auto other = lease_acquire(root(), "ml", "other-computer", Uuid::new_v4(), clock_);
  ASSERT_TRUE(other);
  ASSERT_TRUE(pass(kStart));
  EXPECT_TRUE(std::filesystem::exists(crop(hash_of(1), face))) << "another computer runs the scans";

  std::filesystem::remove(lease_file_path(root(), "ml"));
  ASSERT_TRUE(pass(kStart));
  EXPECT_FALSE(std::filesystem::exists(crop(hash_of(1), face)));
}

TEST_F(Maintenance, RunsWhenSevenDaysHavePassed) {
  ASSERT_TRUE(pass(kStart));
  // The result has three layers: the task, the run, and an optional that is empty when no run was
  // due and otherwise holds the integrity result.
  const auto run_if_due = [&](std::int64_t now) { return block_on(maintenance_run_if_due(library_, now)); };

  // One hour short of seven days.
  auto early = run_if_due(kStart + 7 * kDay - 3'600'000);
  ASSERT_TRUE(early && *early);
  EXPECT_EQ(**early, std::nullopt);
  // Here the recorded run lies eight days ahead of now. Comparing the absolute distance with the
  // interval would wrongly start a run.
  auto future = run_if_due(kStart - 8 * kDay);
  ASSERT_TRUE(future && *future);
  EXPECT_EQ(**future, std::nullopt) << "a last run in the future is not due";

  // The limit is inclusive: exactly 604,800,000 ms after the last run counts as due, and the time
  // passed in becomes the new last run.
  auto due = run_if_due(kStart + 7 * kDay);
  ASSERT_TRUE(due && *due);
  EXPECT_EQ(**due, std::optional<bool>(true));
  EXPECT_EQ(maintenance_status_read(library()).last_run_unix_ms, kStart + 7 * kDay);
}

TEST_F(Maintenance, OnlyIntegersInTheSignedRangeCountAsTimes) {
  DeviceSettings& settings = *library().device_settings;
  // The two large values straddle the signed limit: 9223372036854775807 is the greatest 64-bit
  // signed integer, and one more fits an unsigned type alone, so it must read as no time instead
  // of wrapping to a negative one.
  const std::pair<Json, std::optional<std::int64_t>> cases[] = {
      {Json(1234), 1234},
      {Json(-5), -5},
      {Json(9223372036854775807LL), 9223372036854775807LL},
      {Json(9223372036854775808ULL), std::nullopt},
      {Json(12.5), std::nullopt},
      {Json("1234"), std::nullopt},
      {Json(true), std::nullopt},
  };
  for (const auto& [stored, expected] : cases) {
    ASSERT_TRUE(device_setting_set(settings, kMaintenanceLastRunKey, stored));
    EXPECT_EQ(housekeeping_time_read(settings, kMaintenanceLastRunKey), expected) << stored.dump();
  }
  ASSERT_TRUE(device_setting_set(settings, kMaintenanceIntegrityKey, Json("yes")));
  EXPECT_EQ(maintenance_status_read(library()).integrity_ok, std::nullopt);
  // Subtracting the smallest 64-bit value from 10 would overflow, so the due check has to cope
  // with a last run that far back and still answer yes.
  EXPECT_TRUE(housekeeping_due(std::numeric_limits<std::int64_t>::min(), 10, kMaintenanceIntervalMs));
}

}  // namespace
}  // namespace quillory
