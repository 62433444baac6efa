// A pull that brings news of published artifacts takes them over.
#include "core/sync/runtime/sync_housekeeping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/assets/asset_mutations.h"
#include "core/compute/task.h"
#include "core/derived/export.h"
#include "core/library/library_paths.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/runtime/share_poll.h"
#include "tests/core/derived/derived_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class SyncPullIngest : public testing::DerivedTest {};

TEST_F(SyncPullIngest, ThePullAfterAnotherComputerPublishedTakesItsResultsOver) {
  LibraryHandle first = open_computer("first");
  LibraryHandle second = open_computer("second");
  const Uuid here = insert_asset(*first, hash_of(1));
  const Uuid there = insert_asset(*second, hash_of(1));
  const std::string id = here.to_string();
  exec(*first, "UPDATE assets SET ocr_status = 'scanned' WHERE id = '" + id + "'");
  exec(*first, "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 10, 10, 1)");
  exec(*first, "INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id +
                   "', 0, 'receipt', 0.9, '[]')");

  // The files alone change nothing until the operation that announces them arrives.
  ASSERT_EQ(block_on(derived_export_pending(first, DerivedKind::Ocr)).value().value(), (ExportCounts{1, 0}));
  ASSERT_TRUE(block_on(sync_pull_and_ingest(second)));
  EXPECT_EQ(status_of(*second, there, "ocr_status"), "pending");

  ASSERT_TRUE(writer_flush_outbox(library_sync_site(*first)));
  ASSERT_TRUE(block_on(sync_pull_and_ingest(second)));
  EXPECT_EQ(status_of(*second, there, "ocr_status"), "scanned");
  EXPECT_EQ(texts(*second, "SELECT text FROM asset_texts"), "receipt");
}

// The catalogue of this computer refuses what the pull brings (its disk is full): the caller is
// told, the status says so until a pull succeeds, and that pull applies what was left.
TEST_F(SyncPullIngest, APullTheCatalogueRefusesIsReturnedAndShownInTheStatusUntilOneSucceeds) {
  LibraryHandle first = open_computer("first");
  LibraryHandle second = open_computer("second");
  const Uuid here = insert_asset(*first, hash_of(1));
  const Uuid there = insert_asset(*second, hash_of(1));
  const Uuid ids[] = {here};
  ASSERT_TRUE(assets_soft_delete(*first, ids));
  ASSERT_TRUE(writer_flush_outbox(library_sync_site(*first)));
  exec(*second, "CREATE TRIGGER full BEFORE UPDATE ON assets BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

  const auto failed = block_on(sync_pull_and_ingest(second));
  ASSERT_TRUE(failed);
  ASSERT_FALSE(*failed) << "the pull was taken for a success";
  EXPECT_EQ(failed->error().message(), "database error: database or disk is full");
  EXPECT_EQ(share_status_read(*second).value().pull_error, failed->error().message());
  EXPECT_EQ(status_of(*second, there, "deleted_at IS NULL"), "1");

  exec(*second, "DROP TRIGGER full");
  ASSERT_TRUE(block_on(sync_pull_and_ingest(second)).value());
  EXPECT_EQ(share_status_read(*second).value().pull_error, std::nullopt);
  EXPECT_EQ(status_of(*second, there, "deleted_at IS NULL"), "0") << "the next pull applies what was left";
}

// A folder whose manifest still answers while the rest of it fails (a share that returns I/O
// errors behind its cached manifest): the poll marks the link unanswered and the status keeps
// the error, also while a later probe turns the link online again, until a poll runs through; a
// folder that does not answer at all is said so.
TEST_F(SyncPullIngest, ThePollOfAShareThatFailsKeepsWhyInTheStatusUntilOneRunsThrough) {
  LibraryHandle library = open_computer("first");
  const std::filesystem::path sync = dot_dir(library->root) / "sync";
  std::filesystem::remove_all(sync);
  std::ofstream(sync) << "not a folder";

  ASSERT_TRUE(block_on(share_poll_step(library)));
  const ShareStatus failing = share_status_read(*library).value();
  EXPECT_EQ(failing.link, LinkState::Unanswered);
  ASSERT_TRUE(failing.share_error);
  EXPECT_NE(failing.share_error->find(sync.filename().string()), std::string::npos) << *failing.share_error;
  ASSERT_TRUE(block_on(share_poll_step(library)));
  EXPECT_EQ(share_status_read(*library).value().share_error, failing.share_error);

  std::filesystem::remove(sync);
  ASSERT_TRUE(block_on(share_poll_step(library)));
  EXPECT_EQ(share_status_read(*library).value().share_error, std::nullopt);
  EXPECT_EQ(share_status_read(*library).value().link, LinkState::Online);

  std::filesystem::rename(dot_dir(library->root) / "library.json", library->root / "library.json");
  ASSERT_TRUE(block_on(share_poll_step(library)));
  EXPECT_EQ(share_status_read(*library).value().share_error, "the library folder does not answer");
}

}  // namespace
}  // namespace quillory
