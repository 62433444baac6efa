/*
 * Turns the live asset rows into time buckets, each with a count and its best samples, forming
 * most keys by arithmetic instead of asking SQL. The work runs in three stages: the index order is
 * cut into parts, a scanner walks a part and fills tallies, and the tallies of the parts are
 * merged by key. A scanner keeps prepared statements and the last bucket found between scans, so
 * it serves one connection and one scan at a time. Sample lists stay sorted best first throughout,
 * because admission compares a candidate with the last entry alone.
 */
#include "core/assets/bucket_scan.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "core/base/path_text.h"
#include "core/library/library_sql.h"
#include "core/assets/assets.h"

namespace quillory {
namespace {

// The scan reads these columns by index (0 to 3), so their order must not change. The text ends in
// AND because a condition is appended to it.
constexpr std::string_view kColumns = "SELECT capture_time, id, favorite, rating FROM assets WHERE deleted_at IS NULL AND ";
constexpr std::string_view kOrder = " ORDER BY capture_time DESC, id ASC";

// Each kind's condition, in CapturePartKind's order.
constexpr std::array<std::string_view, 5> kConditions = {
    "capture_time > ?1", "capture_time >= ?1 AND capture_time <= ?2", "capture_time < ?1",
    "capture_time IS NOT NULL", "capture_time IS NULL"};

// The highest or lowest number among the live capture times (texts and blobs sort above every
// number, so the bound leaves them out); none when no row holds one.
Result<std::optional<std::int64_t>, LibraryError> numeric_end(db::Connection& connection, std::string_view order) {
  // A NULL fails the comparison too, so an undated row never becomes an end.
  auto statement = library_sql::prepare(connection, std::string(kColumns) +
                                                        "capture_time <= 9223372036854775807 ORDER BY capture_time " +
                                                        std::string(order) + " LIMIT 1");
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(statement->column_int64(0));
}

// The first capture time of the bucket that `capture_ms` falls in; the time itself outside the
// usual years.
std::int64_t bucket_start_ms(BucketGranularity granularity, std::int32_t offset_minutes, std::int64_t capture_ms) {
  const std::int64_t seconds = seconds_of(capture_ms);
  const std::int64_t shift = std::int64_t{offset_minutes} * 60;
  if (seconds < kFirstValidSecond || seconds > kLastValidSecond) return capture_ms;
  const std::optional<LocalBucket> bucket = local_bucket(granularity, seconds + shift);
  // The bucket's start is in local seconds; subtracting the shift brings it back to UTC. With an
  // offset of 60 minutes the shift is 3600, so local second 7200 is UTC second 3600.
  if (!bucket || bucket->first_second - shift < kFirstValidSecond) return capture_ms;
  return first_ms_of_second(bucket->first_second - shift);
}

// An empty optional compares below a number, so favourite 1 comes before 0, and 0 before NULL.
// Favourite decides before rating: an unrated favourite 1 ranks ahead of a favourite 0 rated 5.
// Position settles what is left, so candidates of one bucket need distinct positions.
bool ranks_before(const BucketCandidate& a, const BucketCandidate& b) {
  if (a.favorite != b.favorite) return a.favorite > b.favorite;
  if (a.rating.has_value() != b.rating.has_value()) return a.rating.has_value();
  if (a.rating != b.rating) return a.rating > b.rating;
  return a.position < b.position;
}

// A full list takes a candidate only when it beats the worst one kept, which is the last.
bool admits(const BucketTally& tally, const BucketCandidate& candidate) {
  return tally.samples.size() < kBucketSamples || ranks_before(candidate, tally.samples.back());
}

void insert_sample(BucketTally& tally, BucketCandidate candidate) {
  auto& samples = tally.samples;
  // The move here is only a cast: insert takes the candidate over after upper_bound has read it,
  // whichever argument is evaluated first. The list may hold one too many until the pop below.
  samples.insert(std::upper_bound(samples.begin(), samples.end(), candidate, ranks_before), std::move(candidate));
  if (samples.size() > kBucketSamples) samples.pop_back();
}

// The column as an integer or none, each storage type asked once; false when it holds another
// kind of value.
bool integer_or_null(const db::Statement& statement, int index, std::optional<std::int64_t>& value) {
  const db::ColumnType type = statement.column_type(index);
  if (type == db::ColumnType::Null) {
    value.reset();
    return true;
  }
  // The value is left untouched on this path, so callers must not use it after false.
  if (type != db::ColumnType::Integer) return false;
  value = statement.column_int64(index);
  return true;
}

}  // namespace

Result<std::vector<CapturePart>, LibraryError> capture_parts(db::Connection& connection, std::size_t ranges,
                                                             BucketGranularity granularity,
                                                             std::int32_t offset_minutes) {
  auto high = numeric_end(connection, "DESC");
  if (!high) return make_unexpected(high.error());
  auto low = numeric_end(connection, "ASC");
  if (!low) return make_unexpected(low.error());
  // Without a numeric time there is no range to cut, so one part takes all the non-NULL times.
  if (!*high || !*low || **low > **high) {
    return std::vector<CapturePart>{{CapturePartKind::AnyTime, 0, 0}, {CapturePartKind::Undated, 0, 0}};
  }
  // Unsigned arithmetic: the span of two int64 values always fits, and wraps back exactly.
  const auto base = static_cast<std::uint64_t>(**low);
  const std::uint64_t span = static_cast<std::uint64_t>(**high) - base;
  // There are no more pieces than distinct milliseconds, and at least one even when `ranges` is 0.
  // Times 100 to 102 with 8 ranges give a span of 2 and so 3 pieces. Comparing before adding keeps
  // span + 1 from wrapping at the full 64-bit span.
  const std::uint64_t pieces = std::max<std::uint64_t>(1, span < ranges ? span + 1 : ranges);
  std::vector<std::int64_t> starts{**low};  // ascending starts of the pieces
  for (std::uint64_t k = 1; k < pieces; ++k) {
    // This equals span * k / pieces rounded down, without forming the product span * k, which
    // could overflow. For span 10, 4 pieces and k = 3 it is 2 * 3 + 2 * 3 / 4 = 7, as is 30 / 4.
    const auto cut = static_cast<std::int64_t>(base + span / pieces * k + span % pieces * k / pieces);
    const std::int64_t aligned = bucket_start_ms(granularity, offset_minutes, cut);
    // Several cuts inside one long bucket move back to the same start. Only a later start is
    // added, so the starts strictly ascend and there may be fewer pieces than asked for.
    if (aligned > starts.back() && aligned <= **high) starts.push_back(aligned);
  }
  // The open parts at both sides of the numeric ends complete the partition, so no row falls
  // between parts. With starts 0 and 100 and a high of 250 the parts are: above 250, 100 to 250, 0
  // to 99, below 0, undated.
  std::vector<CapturePart> parts{{CapturePartKind::Above, 0, **high}};
  for (std::size_t k = starts.size(); k-- > 0;) {
    parts.push_back({CapturePartKind::Range, starts[k], k + 1 == starts.size() ? **high : starts[k + 1] - 1});
  }
  parts.push_back({CapturePartKind::Below, **low, 0});
  parts.push_back({CapturePartKind::Undated, 0, 0});
  return parts;
}

// The bucket a scanned row belongs to, found without SQL for the usual years.
class BucketScanner::Keys {
 public:
  Keys(db::Connection& connection, BucketGranularity granularity, std::int32_t offset_minutes)
      : connection_(connection),
        granularity_(granularity),
        shift_(std::int64_t{offset_minutes} * 60),
        modifier_(offset_modifier(offset_minutes)) {}

  // The key of a capture time (the empty key when SQL can form none).
  Result<std::string_view, LibraryError> key_of(std::int64_t capture_ms) {
    const std::int64_t seconds = seconds_of(capture_ms);
    const std::int64_t local = seconds + shift_;
    const bool valid = seconds >= kFirstValidSecond && seconds <= kLastValidSecond;
    // Rows arrive in capture order, so neighbours usually share a bucket and two comparisons
    // replace the date arithmetic. The returned view points into this object and holds only until
    // the next call.
    if (valid && current_ && local >= current_->first_second && local <= current_->last_second) {
      return current_->key;
    }
    if (std::optional<LocalBucket> bucket = valid ? local_bucket(granularity_, local) : std::nullopt) {
      current_ = std::move(*bucket);
      return current_->key;
    }
    auto key = sql_key(seconds);
    if (!key) return make_unexpected(key.error());
    // The text is stored in the member first, so that the view has an owner that outlives this
    // call.
    return std::string_view(unusual_ = std::move(*key));
  }

  // The slot is empty until the scan first prepares that kind's statement. The enum's value is the
  // index, here and in kConditions, so both must keep the same order.
  std::optional<db::Statement>& statement(CapturePartKind kind) { return parts_[static_cast<std::size_t>(kind)]; }

 private:
  Result<std::string, LibraryError> sql_key(std::int64_t seconds) {
    if (!strftime_) {
      auto prepared = library_sql::prepare(connection_, "SELECT strftime(?1, ?2, 'unixepoch', ?3)");
      if (!prepared) return make_unexpected(prepared.error());
      strftime_.emplace(std::move(*prepared));
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    strftime_->reset();
    auto bound = library_sql::bind(*strftime_, std::vector<library_sql::SqlParam>{
                                                 granularity_pattern(granularity_), seconds, std::string_view(modifier_)});
    if (!bound) return make_unexpected(bound.error());
    auto row = library_sql::step(*strftime_);
    if (!row) return make_unexpected(row.error());
    return *row ? strftime_->column_text(0) : std::string();
  }

  db::Connection& connection_;
  BucketGranularity granularity_;
  std::int64_t shift_;
  std::string modifier_;
  // The last bucket found by arithmetic, with its bounds in local seconds.
  std::optional<LocalBucket> current_;
  std::optional<db::Statement> strftime_;
  std::array<std::optional<db::Statement>, kConditions.size()> parts_;
  std::string unusual_;
};

BucketScanner::BucketScanner(db::Connection& connection, BucketGranularity granularity, std::int32_t offset_minutes)
    : connection_(connection), keys_(std::make_unique<Keys>(connection, granularity, offset_minutes)) {}

// Defined here because unique_ptr can destroy Keys only where the class is complete.
BucketScanner::~BucketScanner() = default;

// True means the part was read to its end; after false or an error the tallies are partial.
// `first_position` must put this part's rows after those of earlier parts, or equal candidates
// would rank wrongly once joined.
Result<bool, LibraryError> BucketScanner::scan(const CapturePart& part, std::uint64_t first_position,
                                               std::vector<BucketTally>& tallies) {
  std::optional<db::Statement>& statement = keys_->statement(part.kind);
  if (!statement) {
    auto prepared = library_sql::prepare(
        connection_, std::string(kColumns) + std::string(kConditions[static_cast<std::size_t>(part.kind)]) +
                         std::string(kOrder));
    if (!prepared) return make_unexpected(prepared.error());
    statement.emplace(std::move(*prepared));
  }
  // The statement may still stand where an earlier part of the same kind left it.
  statement->reset();
  if (part.kind == CapturePartKind::Range || part.kind == CapturePartKind::Above ||
      part.kind == CapturePartKind::Below) {
    // The first parameter is the upper end for Above and the lower end for Range and Below. The
    // other kinds take no parameter.
    const std::int64_t first = part.kind == CapturePartKind::Above ? part.high : part.low;
    if (auto bound = library_sql::check(statement->bind_int64(1, first)); !bound) return make_unexpected(bound.error());
  }
  if (part.kind == CapturePartKind::Range) {
    if (auto bound = library_sql::check(statement->bind_int64(2, part.high)); !bound) {
      return make_unexpected(bound.error());
    }
  }
  std::unordered_map<std::string, std::size_t> by_key;
  std::size_t current = 0;  // an index: the list grows while the scan runs
  for (std::uint64_t position = first_position;; ++position) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return true;
    std::optional<std::int64_t> capture_time;
    BucketCandidate candidate{{}, {}, position, {}, {}};
    if (!integer_or_null(*statement, 0, capture_time) || !integer_or_null(*statement, 2, candidate.favorite) ||
        !integer_or_null(*statement, 3, candidate.rating)) {
      return false;
    }
    // An undated row keeps the empty key, the same one that a time SQL cannot format gets.
    std::string_view key;
    if (capture_time) {
      auto found = keys_->key_of(*capture_time);
      if (!found) return make_unexpected(found.error());
      key = *found;
    }
    // The map is consulted only when the key changes. Starting with no tallies, keys A, A, B, A
    // need three lookups and land on tallies 0, 0, 1, 0. The empty check comes first because
    // `current` names no tally of this scan before the first row.
    if (by_key.empty() || tallies[current].key != key) {
      auto [slot, added] = by_key.try_emplace(std::string(key), tallies.size());
      if (added) tallies.push_back(BucketTally{std::string(key), 0, {}});
      current = slot->second;
    }
    BucketTally& tally = tallies[current];
    ++tally.count;
    if (!admits(tally, candidate)) continue;
    // The id is read only for admitted rows, which spares parsing the rest.
    const std::string_view id = statement->column_text_view(1);
    candidate.id = Uuid::parse(id);
    // A bad id is no failure yet, since a better row may still push this one out.
    if (!candidate.id) candidate.unparsed_id = id;
    insert_sample(tally, std::move(candidate));
  }
}

Result<std::vector<TimeBucket>, LibraryError> bucket_tallies_join(std::vector<std::vector<BucketTally>> parts) {
  std::vector<BucketTally> listed;
  for (std::vector<BucketTally>& part : parts) std::move(part.begin(), part.end(), std::back_inserter(listed));
  // Equal keys become neighbours, ready to merge. Their order among themselves is free, because
  // counts add up and positions rank the samples. The empty key sorts last.
  std::sort(listed.begin(), listed.end(), [](const BucketTally& a, const BucketTally& b) { return a.key > b.key; });
  std::vector<BucketTally> all;
  for (BucketTally& tally : listed) {
    if (all.empty() || all.back().key != tally.key) {
      all.push_back(std::move(tally));
      continue;
    }
    BucketTally& into = all.back();
    into.count += tally.count;
    for (BucketCandidate& candidate : tally.samples) {
      if (admits(into, candidate)) insert_sample(into, std::move(candidate));
    }
  }
  std::vector<TimeBucket> buckets;
  buckets.reserve(all.size());
  for (BucketTally& tally : all) {
    TimeBucket out{std::move(tally.key), tally.count, {}};
    out.sample_asset_ids.reserve(tally.samples.size());
    for (const BucketCandidate& sample : tally.samples) {
      if (!sample.id) {
        return make_unexpected(invalid_data("bucket sample id " + utf8_lossy(sample.unparsed_id) + " is not a UUID"));
      }
      out.sample_asset_ids.push_back(*sample.id);
    }
    buckets.push_back(std::move(out));
  }
  return buckets;
}

}  // namespace quillory
