/*
 * Checks the program's own calendar arithmetic against SQLite's strftime, second by second, for
 * years, months and days under many offsets. The fixture asks SQL for the key of a time; the main
 * test compares that answer with the computed validity range, the key and both ends of the
 * bucket's span. Two smaller tests cover the way back, from a key to its span, and the text of the
 * offset modifier that the SQL side depends on.
 */
#include "core/assets/local_dates.h"

#include <gtest/gtest.h>

#include <random>

#include "core/library/library_sql.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

// The dates computed here must be SQL's own, for every time the catalogue may hold.
class LocalDates : public testing::ReadLibraryTest {
 protected:
  // Gives nullopt where strftime returns NULL, which is how SQL says that a time is outside the
  // dates it can handle.
  std::optional<std::string> sql_key(BucketGranularity g, std::int64_t seconds, std::int32_t offset) {
    auto c = connection();
    auto statement = c->prepare("SELECT strftime(?1, ?2, 'unixepoch', ?3)");
    const std::string modifier = offset_modifier(offset);
    EXPECT_TRUE(library_sql::bind(*statement, std::vector<library_sql::SqlParam>{granularity_pattern(g), seconds,
                                                                              std::string_view(modifier)}));
    EXPECT_TRUE(*statement->step());
    return statement->column_optional_text(0);
  }
};

TEST_F(LocalDates, KeysAndTheirValidityAgreeWithStrftime) {
  // Day edges around 1970, the first and last second of 29 February 2000, and each limit with the
  // second just beyond it.
  std::vector<std::int64_t> seconds = {0, -1, 1, 86399, 86400, -86400, -86401, 951782400, 951868799,
                                       kFirstLocalSecond, kFirstLocalSecond - 1, kLastLocalSecond,
                                       kLastLocalSecond + 1, kFirstValidSecond, kFirstValidSecond - 1,
                                       kLastValidSecond, kLastValidSecond + 1};
  std::mt19937_64 random(7);
  for (int i = 0; i < 300; ++i) {
    // Seconds from -250 to just under 50 thousand million, or about year -5950 to 3550. The cast
    // comes before the subtraction, which would otherwise wrap around in unsigned arithmetic.
    seconds.push_back(static_cast<std::int64_t>(random() % 300'000'000'000ULL) - 250'000'000'000);
  }
  // The two largest offsets are nearly four years, enough to carry times near the limits across
  // them.
  for (const std::int32_t offset : {0, 1, -1, 60, -300, 840, -720, 2'000'000, -2'000'000}) {
    const LocalSpan valid = valid_unix_seconds(offset);
    for (const std::int64_t s : seconds) {
      for (const BucketGranularity g : {BucketGranularity::Year, BucketGranularity::Month, BucketGranularity::Day}) {
        const std::optional<std::string> expected = sql_key(g, s, offset);
        const bool in_range = s >= valid.first_second && s <= valid.last_second;
        ASSERT_EQ(in_range, expected.has_value()) << s << " " << offset;
        // local_bucket takes seconds already moved to local time, while valid_unix_seconds speaks
        // of UTC seconds; hence the offset is added here and taken off again below.
        const std::optional<LocalBucket> bucket = local_bucket(g, s + std::int64_t{offset} * 60);
        // local_bucket may give no bucket for a time that strftime can still write, and then there
        // is no key to compare.
        if (!in_range || !bucket) continue;
        ASSERT_EQ(bucket->key, *expected) << s << " " << offset;
        // The bucket's span (within the valid seconds) is exactly the seconds with that key.
        const std::int64_t first = std::max(bucket->first_second - std::int64_t{offset} * 60, valid.first_second);
        // At offset 60 the day 1970-01-01 spans local seconds 0 to 86399, which is -3600 to 82799
        // in UTC. Without the clamp, a bucket cut by the valid range would be tested at seconds
        // where SQL gives NULL.
        const std::int64_t last = std::min(bucket->last_second - std::int64_t{offset} * 60, valid.last_second);
        EXPECT_EQ(sql_key(g, first, offset), expected);
        // A NULL from SQL also counts as different, so this holds at the edge of the valid range
        // too.
        EXPECT_NE(sql_key(g, first - 1, offset), expected);
        EXPECT_EQ(sql_key(g, last, offset), expected);
        EXPECT_NE(sql_key(g, last + 1, offset), expected);
      }
    }
  }
}

TEST(BucketKeySpan, NamesOnlyTheKeysThePatternWrites) {
  // "0000" cannot be dismissed like "20x4", because strftime does write it for year 0; such keys
  // are handed to SQL.
  const std::tuple<BucketGranularity, std::string_view, KeyParse> cases[] = {
      {BucketGranularity::Day, "2024-02-29", KeyParse::Span},
      {BucketGranularity::Day, "2023-02-29", KeyParse::NamesNothing},
      {BucketGranularity::Day, "2024-05", KeyParse::NamesNothing},
      {BucketGranularity::Month, "2024-05", KeyParse::Span},
      {BucketGranularity::Month, "2024-00", KeyParse::NamesNothing},
      {BucketGranularity::Year, "2024", KeyParse::Span},
      {BucketGranularity::Year, "20x4", KeyParse::NamesNothing},
      {BucketGranularity::Year, "0000", KeyParse::LeftToSql},
      {BucketGranularity::Year, "-001", KeyParse::LeftToSql},
  };
  for (const auto& [g, key, kind] : cases) EXPECT_EQ(bucket_key_span(g, key).kind, kind) << key;
  const ParsedKey leap = bucket_key_span(BucketGranularity::Day, "2024-02-29");
  EXPECT_EQ(leap.span.first_second, 1709164800);
  // Both ends belong to the span, so a day ends 86399 seconds after it starts.
  EXPECT_EQ(leap.span.last_second, 1709164800 + 86399);
}

TEST(OffsetModifier, AlwaysWritesTheSign) {
  EXPECT_EQ(offset_modifier(60), "+60 minutes");
  EXPECT_EQ(offset_modifier(-300), "-300 minutes");
  EXPECT_EQ(offset_modifier(0), "+0 minutes");
}

}  // namespace
}  // namespace quillory
