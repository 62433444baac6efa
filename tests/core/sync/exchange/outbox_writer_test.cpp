// Draining the outbox into this computer's numbered segments.
#include <gtest/gtest.h>

#include "core/library/library_paths.h"
#include "core/sync/exchange/segment_files.h"
#include "platform/files.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;

void fill_outbox(const Computer& computer, int rows) {
  computer.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                ") INSERT INTO sync_outbox (op_json, enqueued_ms) SELECT 'line ' || i, 0 FROM n");
}

TEST(OutboxWriter, AnEmptyOutboxWritesNothing) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  EXPECT_EQ(computer.flush().value(), (FlushReport{0, 0}));
  EXPECT_FALSE(fs::exists(sync_dir(library.root())));
}

TEST(OutboxWriter, DrainsInBatchesOfFiveHundredNumberedOnFromTheDirectory) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  const auto dir = device_sync_dir(library.root(), computer.device);
  ASSERT_TRUE(computer.share->publish(dir, segment_file_name(4), "old\n"));
  fill_outbox(computer, 1200);
  computer.exec("DELETE FROM sync_outbox WHERE id = 2");  // holes change nothing
  EXPECT_EQ(computer.flush().value(), (FlushReport{3, 1199}));
  EXPECT_EQ(computer.text_of("SELECT count(*) FROM sync_outbox"), "0");
  EXPECT_EQ(journal_segment_list(*computer.share, dir).value(), (std::vector<std::uint64_t>{4, 5, 6, 7}));
  const auto first = platform::read_file(dir / segment_file_name(5)).value();
  EXPECT_TRUE(first.starts_with("line 1\nline 3\nline 4\n"));
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 500);
  const auto last = platform::read_file(dir / segment_file_name(7)).value();
  EXPECT_TRUE(last.ends_with("line 1200\n"));
  EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 199);
}

TEST(OutboxWriter, NumbersKeepRisingWhenTheDirectoryLosesItsSegments) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  const auto dir = device_sync_dir(library.root(), computer.device);
  fill_outbox(computer, 3);
  ASSERT_TRUE(computer.flush());
  fs::remove(dir / segment_file_name(1));  // pruned, or a listing that does not show it
  fill_outbox(computer, 3);
  ASSERT_TRUE(computer.flush());
  EXPECT_EQ(journal_segment_list(*computer.share, dir).value(), std::vector<std::uint64_t>{2});
}

TEST(OutboxWriter, AFailedPublishKeepsTheRowsForTheNextFlush) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  fill_outbox(computer, 2);
  fs::rename(library.root() / ".quillory", library.root() / "gone");
  const auto failed = computer.flush();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(failed.error().path, device_sync_dir(library.root(), computer.device));
  EXPECT_EQ(computer.text_of("SELECT count(*) FROM sync_outbox"), "2");
  fs::rename(library.root() / "gone", library.root() / ".quillory");
  EXPECT_EQ(computer.flush().value(), (FlushReport{1, 2}));
}

TEST(OutboxWriter, ANameFoundTakenIsPassedAtTheNextFlush) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  const auto dir = device_sync_dir(library.root(), computer.device);
  fill_outbox(computer, 1);
  ASSERT_TRUE(computer.flush());
  // The listing no longer shows segment 2, which an earlier flush put in place without hearing so.
  ASSERT_TRUE(computer.share->list(dir));
  ASSERT_TRUE(computer.share->publish(dir, segment_file_name(2), "ours\n"));
  computer.share->faults.stale_listing = 1;
  fill_outbox(computer, 1);
  ASSERT_FALSE(computer.flush());
  EXPECT_EQ(computer.flush().value(), (FlushReport{1, 1}));
  EXPECT_EQ(platform::read_file(dir / segment_file_name(2)).value(), "ours\n");
  EXPECT_TRUE(fs::exists(dir / segment_file_name(3)));
}

TEST(OutboxWriter, HandlesOfOneCatalogueShareItsLocks) {
  SharedLibrary library;
  auto& computer = library.add_computer();
  auto& lock = sync_writer_lock(computer.catalogue_file);
  EXPECT_EQ(&lock, &sync_writer_lock(computer.catalogue_file.parent_path() / "." / computer.catalogue_file.filename()));
  EXPECT_NE(&lock, &sync_reader_lock(computer.catalogue_file));
}

}  // namespace
}  // namespace quillory::testing
