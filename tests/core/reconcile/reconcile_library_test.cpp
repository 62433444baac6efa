/*
 * Reconciles of the whole library, judged by the report, the rows left in assets and the messages
 * sent. A test indexes real files, changes the disk or the database, and runs again; rows carry
 * over from one run to the next, so the order of steps within a test matters. The counts given to
 * report_of() are, in order, new, repointed, marked missing, cleared missing, restored and
 * unchanged. A file that still matches its live row counts as unchanged, while an ignored copy
 * counts nowhere.
 */
#include <gtest/gtest.h>

#include "tests/core/reconcile/reconcile_fixture.h"
#include "tests/support/bmp_file.h"
#include "tests/support/rewrite_while_read.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::photo_bytes;
using testing::report_of;
using testing::set_mtime_ms;

class ReconcileLibrary : public testing::ReconcileTest {};

TEST_F(ReconcileLibrary, FollowsNewEditedMovedRemovedAndReturnedFiles) {
  photo("a.jpg", 1);
  photo("trip/b.jpg", 2);
  photo("c.jpg", 3);
  EXPECT_EQ(whole(), report_of(3, 0, 0, 0, 0, 0));
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 0, 3)) << "nothing changed";

  const std::string a = id_at("a.jpg");
  const std::string b = id_at("trip/b.jpg");
  const std::string c = id_at("c.jpg");
  photo("d.jpg", 4);
  photo("a.jpg", 5);  // edited: other content at the same path
  fs::create_directories(root() / "other");
  fs::rename(root() / "trip/b.jpg", root() / "other/b.jpg");
  const std::string c_bytes = photo_bytes(3);
  // The time is kept so that the file can come back later with the same size and time as its row.
  const auto c_time = fs::last_write_time(root() / "c.jpg");
  fs::remove(root() / "c.jpg");
  // New are d.jpg and the edited content of a.jpg, repointed is b.jpg, and missing are c.jpg and
  // the old content of a.jpg.
  EXPECT_EQ(whole(), report_of(2, 1, 2, 0, 0, 0));

  EXPECT_EQ(id_at("other/b.jpg"), b) << "a moved file keeps its asset";
  EXPECT_EQ(missing(c), 1) << "a removed file's row stays, marked missing";
  EXPECT_EQ(missing(a), 1) << "the edited file's old content is missing";
  EXPECT_FALSE(id_at("a.jpg").empty());
  EXPECT_NE(id_at("a.jpg"), a);
  // Three rows from the first run and two new ones; the move added none and nothing was deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 5);

  testing::write_file(root() / "c.jpg", c_bytes);
  fs::last_write_time(root() / "c.jpg", c_time);
  // c.jpg gets its row back, and the three unchanged files are the edited a.jpg, other/b.jpg and
  // d.jpg.
  EXPECT_EQ(whole(), report_of(0, 0, 0, 1, 0, 3));
  EXPECT_EQ(missing(c), 0);
  EXPECT_EQ(missing(a), 1) << "the old row at a.jpg stays missing beside the live one";

  const auto& last = messages_.back();
  ASSERT_TRUE(std::holds_alternative<reconcile_events::Finished>(last));
  EXPECT_TRUE(std::holds_alternative<reconcile_events::Scanning>(messages_.front()));
}

// Far more gone files than one write transaction takes: every one is marked, and one already
// missing keeps the time it was first found gone.
TEST_F(ReconcileLibrary, ManyGoneFilesAreAllMarkedMissing) {
  photo("kept.jpg", 1);
  EXPECT_EQ(whole(), report_of(1, 0, 0, 0, 0, 0));
  // Inserts 1234 rows whose files do not exist, with random hashes and ids put together in UUID
  // form. Every hundredth row, 100 to 1200, is already missing since time 5. That makes 12 rows,
  // so the run has 1234 - 12 = 1222 left to mark.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234), "
       "r AS (SELECT i, lower(hex(randomblob(16))) AS h FROM n) "
       "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, missing_since) "
       "SELECT substr(h, 1, 8) || '-' || substr(h, 9, 4) || '-4' || substr(h, 14, 3) || '-8' || substr(h, 18, 3) || "
       "'-' || substr(h, 21, 12), 'photo', 'gone/' || i || '.jpg', randomblob(32), i || '.jpg', 1, "
       "CASE WHEN i % 100 = 0 THEN 5 END FROM r");
  const ReconcileReport report = whole();
  EXPECT_EQ(report.marked_missing, 1222u);
  EXPECT_EQ(report.unchanged, 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE missing_since IS NULL"), 1);
  // A run that marked the missing rows again would overwrite the 5 and lower this count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE missing_since = 5"), 12);
}

// A file back at a missing row's path: size and time alone take the row back; otherwise only a
// content that matches does, and other content is new.
TEST_F(ReconcileLibrary, AReturnedFileIsTakenBackOnlyWhenItIsTheSame) {
  struct Case {
    const char* name;
    std::uint32_t seed;
    bool same_time;
    ReconcileReport expected;
    std::int64_t still_missing;
  };
  const Case cases[] = {
      {"same size and time", 1, true, report_of(0, 0, 0, 1, 0, 0), 0},
      {"same content, touched", 1, false, report_of(0, 0, 0, 1, 0, 0), 0},
      {"other content", 9, false, report_of(1, 0, 0, 0, 0, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty table; a row left by the case before would change what counts
    // as new.
    exec("DELETE FROM assets");
    photo("x.jpg", 1);
    // A fixed time, so that the file written again below can be given exactly the same one or one
    // nine seconds later.
    set_mtime_ms(root() / "x.jpg", 1'600'000'000'000);
    ASSERT_EQ(whole().new_indexed, 1u);
    const std::string id = id_at("x.jpg");
    fs::remove(root() / "x.jpg");
    ASSERT_EQ(whole().marked_missing, 1u);
    photo("x.jpg", c.seed);
    set_mtime_ms(root() / "x.jpg", c.same_time ? 1'600'000'000'000 : 1'600'000'009'000);
    // In the last case the old row is already missing, so the report has one new file and no newly
    // marked one.
    EXPECT_EQ(whole(), c.expected);
    EXPECT_EQ(missing(id), c.still_missing);
  }
}

TEST_F(ReconcileLibrary, TheLiveRowOfAPathIsComparedAndAMissingOneStaysMissing) {
  photo("p.jpg", 1);
  ASSERT_EQ(whole().new_indexed, 1u);
  const std::string old_id = id_at("p.jpg");
  photo("p.jpg", 2);
  // The explicit time makes the file differ from its row even if both pictures have the same size
  // and were written within one clock tick.
  set_mtime_ms(root() / "p.jpg", 1'650'000'000'000);
  ASSERT_EQ(whole(), report_of(1, 0, 1, 0, 0, 0));
  // Both rows now name p.jpg. Only the live one is compared, which gives one unchanged and leaves
  // the other alone.
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 0, 1));
  EXPECT_EQ(missing(old_id), 1) << "the replaced content's row is not taken back by its path";
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE original_path = 'p.jpg'"), 2);
}

TEST_F(ReconcileLibrary, ATrashedAssetComesBackOnlyWhenItsOwnFileIsGone) {
  photo("t.jpg", 1);
  ASSERT_EQ(whole().new_indexed, 1u);
  const std::string id = id_at("t.jpg");
  // Puts the asset in the trash in the database only; its file stays on disk.
  exec("UPDATE assets SET deleted_at = 5 WHERE id = '" + id + "'");
  testing::write_file(root() / "copy/t.jpg", photo_bytes(1));
  // The trashed asset's own file is not counted as unchanged, so all the counts are zero.
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 0, 0)) << "a copy of a trashed asset whose file is there changes nothing";
  EXPECT_EQ(count("SELECT deleted_at FROM assets WHERE id = '" + id + "'"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);

  fs::remove(root() / "t.jpg");
  // The copy now holds the only bytes of the asset. The row moves to its path and leaves the
  // trash, which counts once as restored and not also as repointed.
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 1, 0));
  EXPECT_EQ(texts("SELECT original_path || ' ' || (deleted_at IS NULL) FROM assets"),
            std::vector<std::string>{"copy/t.jpg 1"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox WHERE op_json LIKE '%deleted_at%'"), 1)
      << "the restore is journaled for the other computers";
}

TEST_F(ReconcileLibrary, ACopyOfAPresentAssetAndATouchedFileChangeNoRow) {
  photo("a.jpg", 1);
  exec("DELETE FROM assets");
  ASSERT_EQ(whole().new_indexed, 1u);
  // Without a stored time, size and time cannot settle the match, so the row has to be confirmed
  // another way and its time filled in.
  exec("UPDATE assets SET file_mtime_ms = NULL");
  testing::write_file(root() / "b/a.jpg", photo_bytes(1));
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 0, 1)) << "the time is filled in, the copy is ignored";
  set_mtime_ms(root() / "a.jpg", 1'700'000'123'000);
  // A new time with the old content still counts as unchanged, though the row takes the new time,
  // as the next check shows.
  EXPECT_EQ(whole(), report_of(0, 0, 0, 0, 0, 1));
  EXPECT_EQ(count("SELECT file_mtime_ms FROM assets"), 1'700'000'123'000);
}

// A file saved over in place while the reconcile hashes it is catalogued with the hash and time
// of the bytes it holds, not with the hash of the bytes it held before.
TEST_F(ReconcileLibrary, AFileRewrittenWhileItIsHashedGetsTheHashOfItsBytes) {
  testing::write_bmp(root() / "new.bmp", 64, 0, 0, 200, false);
  // The replacement bytes are read into memory and their file removed before the run, so that
  // a.bmp is the only file to index.
  const std::string blue = testing::file_bytes(root() / "new.bmp");
  testing::write_bmp(root() / "a.bmp", 64, 200, 0, 0, false);
  fs::remove(root() / "new.bmp");
  set_mtime_ms(root() / "a.bmp", 1'700'000'000'000);
  {
    // The writer lives only for this block, and the count below proves that the rewrite really
    // took place during the run.
    const testing::RewriteWhileRead writer(root() / "a.bmp", {blue}, 1);
    EXPECT_EQ(whole().new_indexed, 1u);
    EXPECT_EQ(writer.rewrites(), 1);
  }
  // The stored time is one second past the one set above, so hash and time both belong to the
  // rewritten file.
  EXPECT_EQ(texts("SELECT lower(hex(original_hash)) || ' ' || file_mtime_ms FROM assets"),
            std::vector<std::string>{content_hash_bytes(blue).to_hex() + " 1700000001000"});
}

TEST_F(ReconcileLibrary, CancelledOrUnansweredRunsMarkNothingMissing) {
  photo("a.jpg", 1);
  photo("b.jpg", 2);
  ASSERT_EQ(whole().new_indexed, 2u);
  // A queued path without a file. It shows whether a run emptied the queue: the cancelled run must
  // keep it, the completed one at the end clears it.
  exec("INSERT INTO sync_added_paths (path, queued_ms) VALUES ('z.jpg', 1)");
  fs::remove(root() / "a.jpg");
  photo("n.jpg", 3);
  cancel_->store(true);
  // b.jpg still counts as unchanged, but the removed a.jpg is not marked and n.jpg is not added.
  ReconcileReport expected = report_of(0, 0, 0, 0, 0, 1);
  expected.cancelled = true;
  expected.stop_reason = "the scan was cancelled";
  EXPECT_EQ(whole(), expected);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_added_paths"), 1) << "a cancelled run leaves the queues";
  EXPECT_TRUE(std::holds_alternative<reconcile_events::Finished>(messages_.back()));
  // Later contexts share this flag, so the runs below would be cancelled too if it stayed set.
  cancel_->store(false);

  // A folder that does not answer at the start: nothing is read or written.
  fs::rename(root() / ".quillory/library.json", root() / ".quillory/library.json.away");
  // Started directly, because settled() would fail the test on the error that is expected here.
  auto unanswered = block_on(reconcile_library(context()));
  ASSERT_TRUE(unanswered);
  ASSERT_FALSE(*unanswered);
  EXPECT_EQ(unanswered->error().message(), "the library folder " + root().string() + " isn't reachable");
  fs::rename(root() / ".quillory/library.json.away", root() / ".quillory/library.json");
  // The work the cancelled run left undone: n.jpg is new, a.jpg is missing and b.jpg is unchanged.
  EXPECT_EQ(whole(), report_of(1, 0, 1, 0, 0, 1));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_added_paths"), 0);
}

TEST_F(ReconcileLibrary, EmptyRunReportsTenZeroMembersNoFailureAndNoStop) {
  EXPECT_EQ(whole(), ReconcileReport{});
  // Compared as text, so the names and order of the members are fixed as well as their values.
  EXPECT_EQ(reconcile_report_json(ReconcileReport{}).dump(),
            "{\"new_indexed\":0,\"repointed\":0,\"marked_missing\":0,\"cleared_missing\":0,\"restored\":0,"
            "\"unchanged\":0,\"failed\":0,\"skipped_new\":0,\"removed_rows\":0,\"cancelled\":false,"
            "\"failures\":[],\"stop_reason\":null}");
  // Even an empty run sends its scanning, started and finished messages, in that order.
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(std::get<reconcile_events::Started>(messages_[1]).candidates, 0u);
}

}  // namespace
}  // namespace quillory
