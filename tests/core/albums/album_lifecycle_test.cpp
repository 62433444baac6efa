/*
 * Checks how albums are created and changed through album_create and album_journal_field, looking
 * at both the albums row and the operations left in the outbox. The rules under test are that a
 * new album gets an unused sort order, that changes to missing or deleted albums succeed without
 * journaling, and that a failed creation leaves neither a row nor an operation. The fixture's
 * helpers read the tables directly, so deleted albums can be inspected too.
 */
#include "core/albums/album_lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

#include "tests/core/albums/album_library_fixture.h"

namespace quillory {
namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

class AlbumLifecycle : public testing::AlbumLibraryTest {
 protected:
  // A failed creation marks the test as failed and yields an empty Album, so the caller goes on
  // without dereferencing an error.
  Album create(const std::string& name, std::optional<std::string> rule = std::nullopt) {
    auto album = album_create(library(), name, rule, 1234);
    EXPECT_TRUE(album) << (album ? "" : album.error().message());
    return album ? *album : Album{};
  }
  // Joins the stored columns into one string for comparison. IFNULL is needed because in SQL
  // joining anything with NULL gives NULL, which would blank the whole row of a manual album. An
  // album without a row makes at(0) throw.
  std::string row(const Album& album) {
    return texts("SELECT name || '|' || kind || '|' || IFNULL(rule_json, 'NULL') || '|' || sort_order || '|' || "
                 "created_at || '|' || deleted FROM albums WHERE id = '" + album.id.to_string() + "'")
        .at(0);
  }
};

TEST_F(AlbumLifecycle, CreationJournalsItsFieldsInOrderAndAnswersTheNewAlbum) {
  const Album manual = create("Summer");
  EXPECT_EQ(album_to_json(manual),
            (Json{{"id", manual.id.to_string()}, {"name", "Summer"}, {"kind", "manual"}, {"cover_asset_id", nullptr},
                  {"sort_order", 0}, {"created_at_unix_ms", 1234}, {"rule_json", nullptr}, {"asset_count", 0}}));
  EXPECT_EQ(row(manual), "Summer|manual|NULL|0|1234|0");
  const Album smart = create("Recent", R"({"version":1,"root":{}})");
  EXPECT_EQ(smart.kind, AlbumKind::Smart);
  EXPECT_EQ(smart.sort_order, 1);
  EXPECT_EQ(row(smart), R"(Recent|smart|{"version":1,"root":{}}|1|1234|0)");
  // The first three operations belong to the manual album and the next four to the smart one. No
  // operation carries the kind; it is the rule, journaled last, that goes with a smart album.
  EXPECT_EQ(outbox_fields(), (std::vector<std::string>{"album_name", "album_sort_order", "album_created_at", "album_name",
                                                       "album_sort_order", "album_created_at", "album_rules"}));
  // Names are the user's own: empty and repeated names are kept as sent.
  EXPECT_EQ(row(create("")), "|manual|NULL|2|1234|0");
  EXPECT_EQ(row(create("Summer")), "Summer|manual|NULL|3|1234|0");
}

TEST_F(AlbumLifecycle, ChangesToMissingOrDeletedAlbumsJournalNothing) {
  const Album album = create("A");
  ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumName, std::string("B")));
  ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumSortOrder, std::int64_t{-5}));
  ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumDeleted, true));
  EXPECT_EQ(row(album), "B|manual|NULL|-5|1234|1");
  // Counted after the three changes that do apply, so the calls below must add nothing: deleting
  // again, renaming a deleted album and renaming an unknown id. Each of them still reports
  // success.
  const std::size_t journaled = outbox().size();
  ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumDeleted, true));
  ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumName, std::string("C")));
  ASSERT_TRUE(album_journal_field(library(), Uuid::new_v4(), OpField::AlbumName, std::string("C")));
  EXPECT_EQ(outbox().size(), journaled);
  EXPECT_EQ(row(album), "B|manual|NULL|-5|1234|1");
}

TEST_F(AlbumLifecycle, NewAlbumsComeAfterEveryAlbumEverMade) {
  const Album first = create("A");
  const Album second = create("B");
  ASSERT_TRUE(album_journal_field(library(), second.id, OpField::AlbumSortOrder, std::int64_t{41}));
  for (const Album& album : {first, second}) {
    ASSERT_TRUE(album_journal_field(library(), album.id, OpField::AlbumDeleted, true));
  }
  // Deleted albums keep their claim on the order: the highest ever set is 41, on a deleted album,
  // so the next is 42.
  EXPECT_EQ(create("C").sort_order, 42);
}

// A user may set the largest order; new albums then take the highest orders still free, never
// a value that overflows or repeats.
TEST_F(AlbumLifecycle, OrdersNearTheLargestIntegerStayValidAndDistinct) {
  const Album top = create("top");
  ASSERT_TRUE(album_journal_field(library(), top.id, OpField::AlbumSortOrder, kLargest));
  const Album below = create("below");
  ASSERT_TRUE(album_journal_field(library(), below.id, OpField::AlbumSortOrder, kLargest - 2));
  // The largest value and the largest minus 2 are taken, so the highest free order is the largest
  // minus 1. The next creation finds the top three used and gets the largest minus 3.
  EXPECT_EQ(create("x").sort_order, kLargest - 1);
  EXPECT_EQ(create("y").sort_order, kLargest - 3);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sort_order) FROM albums"), 4);
}

// Creations read the next order and then journal: run at once on several connections they wait
// for each other instead of failing, and no two albums get the same order.
TEST_F(AlbumLifecycle, ConcurrentCreationsAllSucceedWithDistinctOrders) {
  constexpr int kThreads = 6;
  constexpr int kEach = 8;
  // Atomic because all the threads add to it; the result is checked once, after they have been
  // joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        if (!album_create(library(), "A", std::nullopt, 1)) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Six threads with eight albums each must give 48 different orders.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sort_order) FROM albums"), kThreads * kEach);
}

TEST_F(AlbumLifecycle, AFailureLeavesNoAlbumAndNoOperation) {
  // The trigger stops the creation at created_at, which is journaled after the name and the sort
  // order. Those earlier steps have already been written by then, so the empty tables below show
  // that the whole creation is rolled back.
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF created_at ON albums BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto album = album_create(library(), "A", std::nullopt, 1);
  ASSERT_FALSE(album);
  EXPECT_EQ(album.error().message(), "database error: refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM albums"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
}

}  // namespace
}  // namespace quillory
