// The program's reads walk its indexes with statements of their own; these tests run the plain
// statements beside them on a small catalogue full of ties, undated, trashed and same-second
// rows, page by page through every cursor, and compare the answers.
#include <gtest/gtest.h>

#include <random>

#include "tests/core/assets/literal_reads.h"
#include "core/assets/asset_pages.h"
#include "core/assets/time_buckets.h"
#include "core/assets/on_this_day.h"
#include "core/assets/page_cursor.h"
#include "core/assets/asset_row.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;
using Params = std::vector<library_sql::SqlParam>;

// All times here are milliseconds, so the offsets added to it below are too: 86'400'000 is one day
// and 1800'000 is half an hour.
constexpr std::int64_t kNewYear2024 = 1704067200000;  // 2024-01-01 00:00:00 UTC

// Inserts 67 rows before each test and runs plain statements on them, read back as asset rows, as
// buckets or as ids. Each helper takes its own connection and declares it before the statement, so
// the statement is destroyed before the connection is released.
class LiteralEquivalence : public testing::ReadLibraryTest {
 protected:
  void SetUp() override {
    ReadLibraryTest::SetUp();
    // The seed is fixed and the standard fixes this generator's sequence, so a failing page fails
    // again on the next run. `pick` takes a remainder instead of using a standard distribution,
    // whose results may differ between libraries.
    std::mt19937_64 random(20261226);
    auto pick = [&](std::int64_t n) { return static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n)); };
    // The bucket statement divides milliseconds by 1000 and SQL cuts the result toward zero: -999
    // becomes second 0, in 1970, while -1000 becomes second -1, in 1969. Code that rounds down
    // instead would move the first of these to another day, month and year.
    std::vector<std::optional<std::int64_t>> captures = {
        kNewYear2024,        kNewYear2024,        kNewYear2024,  // ties
        kNewYear2024 + 1,    kNewYear2024 + 999,  kNewYear2024 + 1000,  // one second, then the next
        kNewYear2024 - 1,    kNewYear2024 - 1800'000, kNewYear2024 + 1800'000,  // around midnight
        -1500, -1000, -999, -1, 0, 1, 999, 1000,  // around the epoch, where division truncates
        kNewYear2024 + 59LL * 86'400'000,  // 2024-02-29
        kNewYear2024 - 365LL * 86'400'000 + 58LL * 86'400'000,  // 2023-02-28
    };
    // Random times from April 1992 to March 2027, so buckets and memories meet many years besides
    // the chosen edges.
    for (int i = 0; i < 40; ++i) captures.push_back(kNewYear2024 - 1'000'000'000'000 + pick(1'100'000'000'000));
    for (int i = 0; i < 8; ++i) captures.push_back(std::nullopt);
    for (std::size_t i = 0; i < captures.size(); ++i) {
      AssetSpec spec;
      spec.capture_time = captures[i];
      // Six values shared by 67 rows: with small pages a cursor often stops inside a group of
      // equal times, where the id alone decides what comes next.
      spec.imported_at = 1000 + pick(6);  // many ties
      spec.favorite = pick(5) == 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(pick(3) == 0);
      if (pick(2) == 0) spec.rating = pick(6);
      // Trashes ten rows, at indexes 3, 10, 17 and so on to 66. The three tied captures at indexes
      // 0 to 2 stay live, and two of the eight undated rows (59 and 66) go to the trash, which
      // leaves 57 live rows, six of them undated. Ten rows on three deletion times also make ties
      // in the trash order.
      if (i % 7 == 3) spec.deleted_at = 5000 + pick(3);
      insert(spec);
    }
  }

  // Parameters are bound by position, so `params` must follow the ?1, ?2 order noted beside each
  // statement. `time` names the extra column of statements that select one after the asset row,
  // such as imported_at; its values arrive in `rows.times`. It is nullopt for statements without
  // one.
  GatheredRows literal_rows(const std::string& sql, const Params& params, std::optional<std::string_view> time) {
    auto c = connection();
    auto statement = c->prepare(sql);
    EXPECT_TRUE(statement) << sql;
    EXPECT_TRUE(library_sql::bind(*statement, params));
    GatheredRows rows;
    auto read = gather_asset_rows(*statement, rows, time);
    EXPECT_TRUE(read) << read.error().message();
    return rows;
  }

  // A failed decode is recorded and gives an empty list, so the caller's comparison still runs
  // instead of reading a result that holds an error.
  std::vector<TimeBucket> literal_buckets(std::string_view sql, BucketGranularity g, std::int32_t offset) {
    auto c = connection();
    const std::string modifier = offset_modifier(offset);
    auto statement = prepare_bound(*c, sql, {granularity_pattern(g), std::string_view(modifier), kBucketSamples});
    EXPECT_TRUE(statement);
    auto buckets = bucket_row_decode(*statement);
    EXPECT_TRUE(buckets) << buckets.error().message();
    return buckets ? *buckets : std::vector<TimeBucket>{};
  }

  // Keeps the order of the statement, so comparing two lists checks the id order as well as which
  // assets are in them.
  std::vector<Uuid> literal_ids(std::string_view sql, const Params& params) {
    auto c = connection();
    auto statement = c->prepare(sql);
    EXPECT_TRUE(statement);
    EXPECT_TRUE(library_sql::bind(*statement, params));
    auto ids = asset_ids_decode(*statement);
    EXPECT_TRUE(ids) << ids.error().message();
    return ids ? *ids : std::vector<Uuid>{};
  }
};

TEST_F(LiteralEquivalence, AllAssetsPagesMatchThroughEveryCursor) {
  // Limit 1 puts a cursor after nearly every row, and so between all tied rows; 200 is more than
  // the catalogue holds and takes everything in one page without a cursor.
  for (const std::uint32_t limit : {1u, 2u, 3u, 7u, 200u}) {
    std::optional<std::string> cursor;
    std::size_t pages = 0;
    std::int64_t walked = 0;
    do {
      auto mine = assets_page_load(library(), PageRequest{cursor, limit});
      ASSERT_TRUE(mine) << mine.error().message();
      GatheredRows literal;
      if (!cursor) {
        literal = literal_rows(literal_reads::kPageFirst, {std::int64_t{limit}}, std::nullopt);
      } else {
        const TimeCursor at = *page_cursor_parse(*cursor);
        const std::string id = at.id.to_string();
        // The dated statement also lets undated rows through, since a page may run on from the
        // last dated row into them. Once the cursor itself is undated, only ids are left to
        // compare.
        literal = at.capture_time
                      ? literal_rows(literal_reads::kPageDated,
                                     {*at.capture_time, std::string_view(id), std::int64_t{limit}}, std::nullopt)
                      : literal_rows(literal_reads::kPageUndated, {std::string_view(id), std::int64_t{limit}},
                                     std::nullopt);
      }
      ASSERT_EQ(mine->rows, literal.rows) << "limit " << limit << ", page " << pages;
      walked += static_cast<std::int64_t>(mine->rows.size());
      cursor = mine->next_cursor;
      ++pages;
    } while (cursor);
    // Both sides restart from the program's own cursor, so one that jumped over rows would still
    // give equal pages. The total catches that: each walk must visit all 57 live rows.
    EXPECT_EQ(walked, count("SELECT COUNT(*) FROM assets WHERE deleted_at IS NULL")) << "limit " << limit;
  }
}

TEST_F(LiteralEquivalence, RecentsAndTrashPagesMatchThroughEveryCursor) {
  // `load` has the type of the recents loader, so the trash loader must keep the same signature to
  // stand in this table. The two statements are references to strings that live as long as the
  // program.
  struct Order {
    decltype(&recents_page_load) load;
    const std::string& first;
    const std::string& after;
    std::string_view column;
  };
  const Order orders[] = {{recents_page_load, literal_reads::kRecentsFirst, literal_reads::kRecentsAfter, "imported_at"},
                          {trash_page_load, literal_reads::kTrashFirst, literal_reads::kTrashAfter, "deleted_at"}};
  for (const Order& order : orders) {
    for (const std::uint32_t limit : {1u, 2u, 3u, 200u}) {
      std::optional<std::string> cursor;
      std::optional<TimestampCursor> at;
      do {
        auto mine = order.load(library(), PageRequest{cursor, limit});
        ASSERT_TRUE(mine) << mine.error().message();
        const std::string id = at ? at->id.to_string() : std::string();
        GatheredRows literal = at ? literal_rows(order.after, {at->at_ms, std::string_view(id), std::int64_t{limit}},
                                                 order.column)
                                  : literal_rows(order.first, {std::int64_t{limit}}, order.column);
        ASSERT_EQ(mine->page.rows, literal.rows) << order.column << ", limit " << limit;
        ASSERT_EQ(mine->times, literal.times);
        cursor = mine->page.next_cursor;
        // Trash cursors go through the recents parser as well: both kinds are a time, a bar and an
        // id. `at` then picks the statement for the next page, and stays empty just for the first.
        if (cursor) at = *recents_cursor_parse(*cursor);
      } while (cursor);
    }
  }
}

TEST_F(LiteralEquivalence, BucketsAndTheirContentsMatchForEveryGranularityAndOffset) {
  for (const BucketGranularity g : {BucketGranularity::Year, BucketGranularity::Month, BucketGranularity::Day}) {
    // Offsets are minutes, among them a half-hour zone (330) and both far ends (840 and -720).
    // They move rows across midnight: one millisecond before 2024 falls in 2023 at offset 0 but in
    // 2024 at 60.
    for (const std::int32_t offset : {0, 60, -300, 330, 840, -720}) {
      auto read = buckets_read(library(), g, offset, false);
      ASSERT_TRUE(read) << read.error().message();
      const std::vector<TimeBucket>& mine = read->buckets;
      const std::vector<TimeBucket> literal = literal_buckets(literal_reads::kBuckets, g, offset);
      ASSERT_EQ(mine, literal) << granularity_pattern(g) << " " << offset;
      const std::string modifier = offset_modifier(offset);
      for (const TimeBucket& bucket : literal) {
        auto ids = bucket_asset_ids_load(library(), g, bucket.key, offset);
        ASSERT_TRUE(ids);
        // The empty key stands for undated rows. No pattern writes it, so it needs a statement of
        // its own; testing for a NULL time is enough because each time in this catalogue is one
        // strftime can format.
        const std::vector<Uuid> expected =
            bucket.key.empty() ? literal_ids(literal_reads::kUndatedIds, {})
                               : literal_ids(literal_reads::kBucketIds, {granularity_pattern(g),
                                                                         std::string_view(modifier),
                                                                         std::string_view(bucket.key)});
        EXPECT_EQ(*ids, expected) << bucket.key;
        EXPECT_EQ(ids->size(), bucket.count) << bucket.key;
      }
      // Keys of the wrong length, impossible dates and plain words must give the same ids as
      // comparing text in SQL, usually none, and must not be errors. "2024-01" is a real key for
      // months but matches nothing for years or days.
      for (const std::string_view key : {"2024-01", "2024-02-30", "2024-13", "0000", "abcd", "2024-1-01"}) {
        auto ids = bucket_asset_ids_load(library(), g, key, offset);
        ASSERT_TRUE(ids);
        EXPECT_EQ(*ids, literal_ids(literal_reads::kBucketIds,
                                    {granularity_pattern(g), std::string_view(modifier), key}))
            << key;
      }
    }
  }
}

TEST_F(LiteralEquivalence, MemoriesMatchForEveryDayYearAndLimit) {
  // Includes 29 February, which only leap years have, and 30 February, which no year has and which
  // must give an empty answer instead of an error.
  const std::pair<std::uint32_t, std::uint32_t> days[] = {{1, 1}, {12, 31}, {2, 29}, {2, 28}, {2, 30}, {6, 15}};
  for (const std::int32_t offset : {0, 60, -300}) {
    for (const auto& [month, day] : days) {
      for (const std::int32_t before : {2025, 2024, 1971, 1970, 9999}) {
        for (const std::uint32_t limit : {1u, 2u, 1000u}) {
          auto mine = on_this_day_load(library(), offset, month, day, before, limit);
          ASSERT_TRUE(mine) << mine.error().message();
          char text[8];
          // The zero padding matters because the statement compares text: January 1 has to be
          // "01-01". Five characters and the ending null fit in the eight bytes.
          std::snprintf(text, sizeof text, "%02u-%02u", month, day);
          const std::string modifier = offset_modifier(offset);
          GatheredRows literal =
              literal_rows(std::string(literal_reads::on_this_day()),
                           {std::string_view(modifier), std::string_view(text), std::int64_t{before}, std::int64_t{limit}},
                           "capture_year");
          ASSERT_EQ(mine->rows, literal.rows) << text << " before " << before << " offset " << offset;
          // Asserted before the loop, which uses one index for both lists.
          ASSERT_EQ(mine->capture_years.size(), literal.times.size());
          for (std::size_t i = 0; i < literal.times.size(); ++i) {
            EXPECT_EQ(mine->capture_years[i].first, literal.times[i].first);
            EXPECT_EQ(mine->capture_years[i].second, literal.times[i].second);
          }
        }
      }
    }
  }
}

// Rows that the usual years do not cover: times beyond the calendar count as undated, and a
// capture time stored as text is ordered as SQL orders it.
TEST_F(LiteralEquivalence, UnusualRowsFollowTheMendedStatement) {
  // This time and the next lie hundreds of thousands of years from 1970, far outside the
  // four-digit years, while the third is still a date strftime can write, with a key beginning
  // "0000".
  dated(9'000'000'000'000'000);
  dated(-9'000'000'000'000'000);
  dated(-62'135'596'800'000 - 86'400'000);  // the last day of year 0
  for (const BucketGranularity g : {BucketGranularity::Year, BucketGranularity::Day}) {
    for (const std::int32_t offset : {0, 60, -60}) {
      auto read = buckets_read(library(), g, offset, false);
      ASSERT_TRUE(read) << read.error().message();
      const std::vector<TimeBucket>& mine = read->buckets;
      EXPECT_EQ(mine, literal_buckets(buckets_by_sql(), g, offset));
      ASSERT_FALSE(mine.empty());
      // Undated rows sort after all dated ones, so their bucket comes last, even behind year 0.
      EXPECT_EQ(mine.back().key, "");
      auto undated = bucket_asset_ids_load(library(), g, "", offset);
      ASSERT_TRUE(undated);
      // The count comes from the bucket read and the ids from a read of their own; both have to
      // place the far times among the undated rows.
      EXPECT_EQ(undated->size(), mine.back().count);
    }
  }
  // SQLite keeps 'soon' as text, as it cannot be turned into a number, and sorts text above every
  // integer.
  exec("UPDATE assets SET capture_time = 'soon' WHERE id = (SELECT id FROM assets LIMIT 1)");
  auto read = buckets_read(library(), BucketGranularity::Month, 0, false);
  ASSERT_TRUE(read) << read.error().message();
  const std::vector<TimeBucket>& mine = read->buckets;
  EXPECT_EQ(mine, literal_buckets(buckets_by_sql(), BucketGranularity::Month, 0));
}

}  // namespace
}  // namespace quillory
