#include "core/assets/time_buckets.h"

#include <gtest/gtest.h>

#include "core/base/json_io.h"
#include "core/assets/on_this_day.h"
#include "core/assets/asset_row.h"
#include "tests/core/assets/literal_reads.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kMay2024 = 1714521600000;  // 2024-05-01 00:00 UTC

class TimeBuckets : public testing::ReadLibraryTest {
 protected:
  std::string asset(std::int64_t capture, std::optional<std::int64_t> favorite, std::optional<std::int64_t> rating) {
    AssetSpec spec;
    spec.capture_time = capture;
    spec.favorite = favorite;
    spec.rating = rating;
    return insert(spec);
  }
  std::vector<TimeBucket> buckets(BucketGranularity g, std::int32_t offset = 0) {
    auto loaded = buckets_read(library(), g, offset, false);
    EXPECT_TRUE(loaded) << loaded.error().message();
    return loaded ? loaded->buckets : std::vector<TimeBucket>{};
  }
};

TEST_F(TimeBuckets, SamplesPutFavouritesThenRatingsThenLaterCapturesFirst) {
  const std::string later = asset(kMay2024 + 3000, 0, std::nullopt);
  const std::string earlier = asset(kMay2024 + 1000, 0, std::nullopt);
  const std::string rated_two = asset(kMay2024, 0, 2);
  const std::string rated_five = asset(kMay2024, 0, 5);
  const std::string favourite = asset(kMay2024, 1, std::nullopt);
  const std::vector<TimeBucket> month = buckets(BucketGranularity::Month);
  ASSERT_EQ(month.size(), 1u);
  EXPECT_EQ(month[0].key, "2024-05");
  EXPECT_EQ(month[0].count, 5u);
  EXPECT_EQ(month[0].sample_asset_ids,
            (std::vector<Uuid>{uuid(favourite), uuid(rated_five), uuid(rated_two), uuid(later), uuid(earlier)}));
}

TEST_F(TimeBuckets, ABucketOfThirtyShowsTwelveAndTheUndatedBucketComesLast) {
  for (int i = 0; i < 30; ++i) dated(kMay2024 + i * 1000);
  dated(kMay2024 - 40 * kDay);
  insert(AssetSpec{});
  const std::vector<TimeBucket> year = buckets(BucketGranularity::Year);
  ASSERT_EQ(year.size(), 2u);
  EXPECT_EQ(year[0].count, 31u);
  EXPECT_EQ(year[0].sample_asset_ids.size(), 12u);
  EXPECT_EQ(year[1].key, "");
  EXPECT_EQ(year[1].count, 1u);
  const std::vector<TimeBucket> month = buckets(BucketGranularity::Month);
  ASSERT_EQ(month.size(), 3u);
  EXPECT_EQ(month[0].key, "2024-05");
  EXPECT_EQ(month[1].key, "2024-03");
}

TEST_F(TimeBuckets, TheViewersOffsetDecidesTheDate) {
  const std::string late = dated(1704065400000);  // 2023-12-31 23:30 UTC
  EXPECT_EQ(buckets(BucketGranularity::Year, 0)[0].key, "2023");
  EXPECT_EQ(buckets(BucketGranularity::Year, 60)[0].key, "2024");
  auto in_2024 = bucket_asset_ids_load(library(), BucketGranularity::Year, "2024", 60);
  ASSERT_TRUE(in_2024);
  EXPECT_EQ(*in_2024, std::vector<Uuid>{uuid(late)});
  auto month_key_as_day = bucket_asset_ids_load(library(), BucketGranularity::Day, "2024-01", 60);
  ASSERT_TRUE(month_key_as_day);
  EXPECT_TRUE(month_key_as_day->empty());
}

// A time beyond the calendar (written by a faulty importer elsewhere) must not empty the view.
TEST_F(TimeBuckets, ACaptureTimeWithoutADateCountsAsUndated) {
  const std::string good = dated(kMay2024);
  const std::string beyond = dated(9'000'000'000'000'000'000);
  const std::vector<TimeBucket> day = buckets(BucketGranularity::Day);
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[1].key, "");
  EXPECT_EQ(day[1].sample_asset_ids, std::vector<Uuid>{uuid(beyond)});
  auto undated = bucket_asset_ids_load(library(), BucketGranularity::Day, "", 0);
  ASSERT_TRUE(undated);
  EXPECT_EQ(*undated, std::vector<Uuid>{uuid(beyond)});
}

TEST_F(TimeBuckets, AnEmptyLibraryHasNoBuckets) {
  AssetSpec trashed;
  trashed.deleted_at = 5;
  insert(trashed);
  auto page = buckets_page_load(library(), BucketGranularity::Day, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(json_write_compact(buckets_page_json(**page)), R"({"buckets":[],"thumbs":{}})");
}

TEST_F(TimeBuckets, TheAnswerIsKeptUntilAnAssetOrThumbnailChanges) {
  const std::string id = dated(kMay2024);
  auto first = buckets_page_load(library(), BucketGranularity::Month, 0);
  auto again = buckets_page_load(library(), BucketGranularity::Month, 0);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->get(), again->get());
  auto other_offset = buckets_page_load(library(), BucketGranularity::Month, 60);
  ASSERT_TRUE(other_offset);
  EXPECT_NE(first->get(), other_offset->get());

  add_thumb(id, 512);
  auto with_thumb = buckets_page_load(library(), BucketGranularity::Month, 0);
  ASSERT_TRUE(with_thumb);
  EXPECT_EQ((*with_thumb)->thumbs.size(), 1u);
  exec("UPDATE assets SET favorite = 1");
  auto after_favourite = buckets_page_load(library(), BucketGranularity::Month, 0);
  ASSERT_TRUE(after_favourite);
  EXPECT_NE(with_thumb->get(), after_favourite->get());
  exec("UPDATE assets SET deleted_at = 1");
  auto after_trash = buckets_page_load(library(), BucketGranularity::Month, 0);
  ASSERT_TRUE(after_trash);
  EXPECT_TRUE((*after_trash)->buckets.empty());
}

// 2750 day buckets of 12 samples each: more sample thumbnails than one statement may bind.
TEST_F(TimeBuckets, ADayViewWithMoreSamplesThanOneStatementBindsAnswers) {
  exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2750 * 12 - 1) "
       "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time) "
       "SELECT printf('00000000-0000-4000-8000-%012d', i), 'photo', 'p' || i, randomblob(32), 'f', 1, "
       "1400000000000 + (i / 12) * 86400000 FROM n");
  exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) "
       "SELECT id, 512, 'p', 1, 1, 1 FROM assets WHERE id LIKE '%0' OR id LIKE '%5'");
  auto page = buckets_page_load(library(), BucketGranularity::Day, 0);
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ((*page)->buckets.size(), 2750u);
  EXPECT_EQ((*page)->thumbs.size(), 2750u * 12 / 5);
}

// Rows of one month only, every one with a thumbnail: the day view is scanned in many parts on
// several connections, and its answer is still the literal statement's, with the thumbnails of
// its samples alone.
TEST_F(TimeBuckets, AnAnswerScannedInPartsMatchesTheLiteralStatementWithItsSamplesThumbnailsAlone) {
  for (int i = 0; i < 60; ++i) {
    const std::string id = asset(kMay2024 + (i * 7919 % 60) * kDay / 2, i % 9 == 0, i % 4 == 0 ? std::nullopt
                                                                                            : std::optional<std::int64_t>(i % 5));
    add_thumb(id, 256);
  }
  for (const BucketGranularity g : {BucketGranularity::Year, BucketGranularity::Month, BucketGranularity::Day}) {
    auto c = connection();
    const std::string modifier = offset_modifier(0);
    auto literal = prepare_bound(*c, literal_reads::kBuckets, {granularity_pattern(g), std::string_view(modifier), kBucketSamples});
    ASSERT_TRUE(literal);
    auto expected = bucket_row_decode(*literal);
    ASSERT_TRUE(expected);
    EXPECT_EQ(buckets(g), *expected) << granularity_pattern(g);
    auto page = buckets_page_load(library(), g, 0);
    ASSERT_TRUE(page);
    std::vector<Uuid> samples;
    for (const TimeBucket& bucket : *expected) {
      samples.insert(samples.end(), bucket.sample_asset_ids.begin(), bucket.sample_asset_ids.end());
    }
    std::sort(samples.begin(), samples.end());
    std::vector<Uuid> thumbed;
    for (const auto& [id, records] : (*page)->thumbs) thumbed.push_back(id);
    EXPECT_EQ(thumbed, samples) << granularity_pattern(g);
  }
}

class Memories : public testing::ReadLibraryTest {};

TEST_F(Memories, MonthAndDayAreCheckedInThatOrder) {
  const std::tuple<std::uint32_t, std::uint32_t, std::string> cases[] = {
      {13, 0, "io error at : month must be 1..=12, got 13"},
      {0, 5, "io error at : month must be 1..=12, got 0"},
      {5, 0, "io error at : day must be 1..=31, got 0"},
      {5, 32, "io error at : day must be 1..=31, got 32"},
  };
  for (const auto& [month, day, text] : cases) {
    auto loaded = on_this_day_load(library(), 0, month, day, 2024, 1000);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message(), text);
  }
  auto february_30 = on_this_day_load(library(), 0, 2, 30, 2024, 1000);
  ASSERT_TRUE(february_30);
  EXPECT_TRUE(february_30->rows.empty());
}

TEST_F(Memories, EarlierYearsComeNewestFirstInLocalDatesAndTheLimitHolds) {
  const std::string y2024 = dated(1714953600000);             // 2024-05-06 00:00 UTC
  const std::string y2023_late = dated(1683417600000 + 3600'000);  // 2023-05-07 01:00 UTC
  const std::string y2023 = dated(1683331200000 + 1800'000);  // 2023-05-06 00:30 UTC
  const std::string y2019 = dated(1557100800000);             // 2019-05-06 00:00 UTC
  auto loaded = on_this_day_load(library(), 0, 5, 6, 2024, 1000);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->rows.size(), 2u);
  EXPECT_EQ(loaded->rows[0].id, uuid(y2023));
  EXPECT_EQ(loaded->rows[1].id, uuid(y2019));
  EXPECT_EQ(loaded->capture_years[1], std::make_pair(y2019, 2019));

  // At UTC-2 only the photo taken at 01:00 UTC on the 7th was taken on the 6th.
  auto west = on_this_day_load(library(), -120, 5, 6, 2025, 1000);
  ASSERT_TRUE(west);
  ASSERT_EQ(west->rows.size(), 1u);
  EXPECT_EQ(west->rows[0].id, uuid(y2023_late));
  auto limited = on_this_day_load(library(), 0, 5, 6, 2025, 1);
  ASSERT_TRUE(limited);
  ASSERT_EQ(limited->rows.size(), 1u);
  EXPECT_EQ(limited->rows[0].id, uuid(y2024));
}

}  // namespace
}  // namespace quillory
