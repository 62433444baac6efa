// The media-type pass on a library that several computers share.
#include <gtest/gtest.h>

#include <fstream>

#include "core/compute/task.h"
#include "core/derived/export.h"
#include "core/derived/share.h"
#include "core/housekeeping/media_types_backfill.h"
#include "core/library/device_context.h"
#include "core/library/lease_file.h"
#include "tests/core/derived/derived_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::CapturedLog;
using testing::hash_of;

// Opens two handles, first_ and second_, that stand for two computers. Each test runs the pass on
// first_; second_ serves to publish results beforehand.
class MediaPassTest : public testing::DerivedTest {
 protected:
  void SetUp() override {
    // Empties the shared log, so a later count sees just the lines of its own test.
    CapturedLog::instance().take();
    first_ = open_computer("first");
    second_ = open_computer("second");
  }
  LibraryHandle first_;
  LibraryHandle second_;
};

// The two assets have different ids but the same content hash, and the hash is what links the
// published types to the local row. The export must come before the pass, or there would be
// nothing to take over.
TEST_F(MediaPassTest, TypesAnotherComputerPublishedAreTakenOverFirst) {
  const Uuid there = insert_asset(*second_, hash_of(1));
  exec(*second_, "UPDATE assets SET media_type_scan_status = 'scanned'");
  exec(*second_, "INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + there.to_string() + "', 'selfie')");
  ASSERT_EQ(block_on(derived_export_pending(second_, DerivedKind::MediaTypes)).value().value(), (ExportCounts{1, 0}));

  // The file name alone would give no type: the selfie comes from the other computer.
  const Uuid here = insert_asset(*first_, hash_of(1));
  ASSERT_TRUE(block_on(media_pass_run(first_)).value());
  EXPECT_EQ(status_of(*first_, here, "media_type_scan_status"), "scanned");
  EXPECT_EQ(texts(*first_, "SELECT media_type FROM asset_media_types"), "selfie");
}

// A pass that finds nothing to take over classifies the asset, writes an artifact under its
// content hash and removes the lease file at the end.
TEST_F(MediaPassTest, WhatItClassifiesItselfIsPublished) {
  const Uuid here = insert_asset(*first_, hash_of(2));
  ASSERT_TRUE(block_on(media_pass_run(first_)).value());
  EXPECT_EQ(status_of(*first_, here, "media_type_scan_status"), "scanned");
  EXPECT_TRUE(artifact_hashes_list(derived_kind_dir(*first_, DerivedKind::MediaTypes)).value().contains(hash_of(2)));
  EXPECT_FALSE(std::filesystem::exists(root_ / ".quillory" / "leases" / "ml.json"));  // given back
}

TEST_F(MediaPassTest, AnotherComputerOnTheLeaseLeavesTheAssetsPending) {
  const auto lease = root_ / ".quillory" / "leases" / "ml.json";
  std::filesystem::create_directories(lease.parent_path());
  // Both lease times are set to the present, so the lease counts as held and not as expired.
  const auto now = static_cast<std::uint64_t>(SystemClock().now());
  // The temporary stream closes at the end of this statement, so the record is on disk before the
  // pass reads it.
  std::ofstream(lease) << lease_record_encode(LeaseRecord{Uuid::new_v4(), Uuid::new_v4(), "Studio", now, now});

  const Uuid here = insert_asset(*first_, hash_of(3));
  // A lease held elsewhere is no error: the pass succeeds, leaves the status alone and logs one
  // line naming the holder.
  ASSERT_TRUE(block_on(media_pass_run(first_)).value());
  EXPECT_EQ(status_of(*first_, here, "media_type_scan_status"), "pending");
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "media types: another device is on it device=Studio"),
            1U);
}

}  // namespace
}  // namespace quillory
