#pragma once
// One ordered pass over a part of the live capture index: each row's bucket key formed here and
// the bucket's samples ranked as rows go. Parts partition the index's order (the dated rows in
// descending ranges, the undated rows last), so that several connections can each walk some of
// them and the tallies are joined afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/assets/local_dates.h"
#include "core/assets/time_buckets.h"

namespace quillory {

// Where in the index order a part lies.
enum class CapturePartKind {
  Above,    // capture_time > high: later numbers, and texts and blobs, which sort above numbers
  Range,    // low <= capture_time <= high
  Below,    // capture_time < low
  AnyTime,  // capture_time IS NOT NULL: when no row holds a number
  Undated,  // capture_time IS NULL
};

struct CapturePart {
  CapturePartKind kind = CapturePartKind::Undated;
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// The parts of the whole index in its order, the dated range cut into up to `ranges` pieces of
// about equal time span, each cut moved back to the start of the bucket it falls in so that a
// bucket of the usual years lies in one piece.
Result<std::vector<CapturePart>, LibraryError> capture_parts(db::Connection& connection, std::size_t ranges,
                                                             BucketGranularity granularity,
                                                             std::int32_t offset_minutes);

// A row's place among its bucket's samples. `position` is the row's place in the index order
// (capture descending, id ascending), standing for the last two sort keys.
struct BucketCandidate {
  std::optional<std::int64_t> favorite;  // NULL sorts below every number
  std::optional<std::int64_t> rating;
  std::uint64_t position = 0;
  std::optional<Uuid> id;
  std::string unparsed_id;  // the stored text when it is not a UUID: fails the answer if sampled
};

struct BucketTally {
  std::string key;
  std::uint64_t count = 0;
  std::vector<BucketCandidate> samples;  // best first, at most kBucketSamples
};

// Scans the parts that `next_part` hands out, one at a time, on this connection; each part's
// tallies go to tallies[part] in scan order. False when a row holds a value of unusual storage
// (a capture time, favourite or rating that is not an integer), whose order only SQL knows.
class BucketScanner {
 public:
  BucketScanner(db::Connection& connection, BucketGranularity granularity, std::int32_t offset_minutes);
  ~BucketScanner();
  BucketScanner(const BucketScanner&) = delete;
  BucketScanner& operator=(const BucketScanner&) = delete;

  Result<bool, LibraryError> scan(const CapturePart& part, std::uint64_t first_position,
                                  std::vector<BucketTally>& tallies);

 private:
  class Keys;
  db::Connection& connection_;
  std::unique_ptr<Keys> keys_;
};

// The tallies of every part joined into buckets, newest key first: a bucket that two parts share
// (the undated one, or keys that SQL formed) adds its counts and ranks its samples again.
Result<std::vector<TimeBucket>, LibraryError> bucket_tallies_join(std::vector<std::vector<BucketTally>> parts);

}  // namespace quillory
