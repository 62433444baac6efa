// The buckets answer is kept per catalogue, root, granularity, offset and whether it holds the
// samples' thumbnails, with the catalogue generation it was read at; any change of the assets or
// thumbnails moves the generation, and the next call reads afresh. The answer is read in one
// snapshot with its generation.
#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/catalog_generation.h"
#include "core/assets/time_buckets.h"

namespace quillory {
namespace {

// A few views (three granularities, the odd second offset) per open library.
constexpr std::size_t kCachedAnswers = 8;

struct CachedAnswer {
  std::filesystem::path catalogue;
  std::filesystem::path root;
  BucketGranularity granularity;
  std::int32_t offset_minutes;
  bool with_thumbs;
  std::int64_t generation;
  std::uint64_t last_use;
  std::shared_ptr<const BucketsPage> page;

  bool answers(const CachedAnswer& other) const {
    return granularity == other.granularity && offset_minutes == other.offset_minutes &&
           with_thumbs == other.with_thumbs && catalogue == other.catalogue && root == other.root;
  }
};

class BucketsCache {
 public:
  std::shared_ptr<const BucketsPage> find(const CachedAnswer& wanted) {
    std::lock_guard guard(mutex_);
    for (CachedAnswer& entry : entries_) {
      if (entry.answers(wanted) && entry.generation == wanted.generation) {
        entry.last_use = ++uses_;
        return entry.page;
      }
    }
    return nullptr;
  }

  void keep(CachedAnswer answer) {
    std::lock_guard guard(mutex_);
    answer.last_use = ++uses_;
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const CachedAnswer& entry) { return entry.answers(answer); });
    if (same != entries_.end()) {
      *same = std::move(answer);
      return;
    }
    if (entries_.size() == kCachedAnswers) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const CachedAnswer& a, const CachedAnswer& b) {
        return a.last_use < b.last_use;
      });
      *oldest = std::move(answer);
      return;
    }
    entries_.push_back(std::move(answer));
  }

 private:
  std::mutex mutex_;
  std::vector<CachedAnswer> entries_;
  std::uint64_t uses_ = 0;
};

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
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(LibraryError(connection.error()));
    auto read = catalog_generation(**connection);
    if (!read) return make_unexpected(read.error());
    generation = *read;
  }
  CachedAnswer wanted{library.pool.connection_settings().file, library.root, granularity, offset_minutes,
                      with_thumbs, generation, 0, nullptr};
  if (auto kept = cache().find(wanted)) return kept;

  auto read = buckets_read(library, granularity, offset_minutes, with_thumbs);
  if (!read) return make_unexpected(read.error());
  auto page = std::make_shared<const BucketsPage>(BucketsPage{std::move(read->buckets), std::move(read->thumbs)});
  wanted.generation = read->generation;
  wanted.page = page;
  cache().keep(std::move(wanted));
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
