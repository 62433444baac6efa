// The buckets answer is kept per catalogue, root, granularity, offset and whether it holds the
// samples' thumbnails, with the catalogue generation it was read at; any change of the assets or
// thumbnails moves the generation, and the next call reads afresh. The answer is read in one
// snapshot with its generation.
#include <string_view>
#include <unordered_set>

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/generation_cache.h"
#include "core/assets/time_buckets.h"

namespace quillory {
namespace {

// A few views (three granularities, the odd second offset) per open library.
constexpr std::size_t kCachedAnswers = 8;

struct AnswerKey {
  std::filesystem::path catalogue;
  std::filesystem::path root;
  BucketGranularity granularity;
  std::int32_t offset_minutes;
  bool with_thumbs;

  bool operator==(const AnswerKey& other) const {
    return granularity == other.granularity && offset_minutes == other.offset_minutes &&
           with_thumbs == other.with_thumbs && catalogue == other.catalogue && root == other.root;
  }
};

using BucketsCache = GenerationCache<AnswerKey, std::shared_ptr<const BucketsPage>, kCachedAnswers>;

BucketsCache& cache() {
  static BucketsCache instance;
  return instance;
}

// The buckets, with every sample's thumbnails or none.
Result<std::shared_ptr<const BucketsPage>, LibraryError> cached_page(const Library& library,
                                                                    BucketGranularity granularity,
                                                                    std::int32_t offset_minutes, bool with_thumbs) {
  std::int64_t generation = 0;
  {
    auto connection = library_sql::check(library.pool.acquire());
    if (!connection) return make_unexpected(connection.error());
    auto read = catalog_generation(**connection);
    if (!read) return make_unexpected(read.error());
    generation = *read;
  }
  AnswerKey key{library.pool.connection_settings().file, library.root, granularity, offset_minutes, with_thumbs};
  if (auto kept = cache().find(key, generation)) return *kept;

  auto read = buckets_read(library, granularity, offset_minutes, with_thumbs);
  if (!read) return make_unexpected(read.error());
  auto page = std::make_shared<const BucketsPage>(BucketsPage{std::move(read->buckets), std::move(read->thumbs)});
  cache().keep(std::move(key), read->generation, page);
  return page;
}

}  // namespace

Result<std::shared_ptr<const BucketsPage>, LibraryError> buckets_page_load(const Library& library,
                                                                          BucketGranularity granularity,
                                                                          std::int32_t offset_minutes) {
  return cached_page(library, granularity, offset_minutes, true);
}

Result<BucketsPage, LibraryError> buckets_page_sampled_load(const Library& library, BucketGranularity granularity,
                                                            std::int32_t offset_minutes,
                                                            std::span<const std::string> sample_keys) {
  auto whole = cached_page(library, granularity, offset_minutes, false);
  if (!whole) return make_unexpected(whole.error());
  const std::unordered_set<std::string_view> wanted(sample_keys.begin(), sample_keys.end());
  BucketsPage page;
  page.buckets.reserve((*whole)->buckets.size());
  std::vector<Uuid> samples;
  for (const TimeBucket& bucket : (*whole)->buckets) {
    TimeBucket& kept = page.buckets.emplace_back(TimeBucket{bucket.key, bucket.count, {}});
    if (!wanted.contains(bucket.key)) continue;
    kept.sample_asset_ids = bucket.sample_asset_ids;
    samples.insert(samples.end(), bucket.sample_asset_ids.begin(), bucket.sample_asset_ids.end());
  }
  auto thumbs = thumbs_for_assets(library, samples);
  if (!thumbs) return make_unexpected(thumbs.error());
  page.thumbs = std::move(*thumbs);
  return page;
}

}  // namespace quillory
