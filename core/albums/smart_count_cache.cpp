/*
 * Keeps counts in one process-wide, mutex-guarded table, so a repeated lookup with the same
 * catalogue, rule text and generation is answered from memory. A caller asks smart_count_cached
 * first and, on nullopt, counts and hands the result to smart_count_keep.
 */
#include "core/albums/smart_count_cache.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace quillory {
namespace {

// The rules of the albums a user opens in one session.
constexpr std::size_t kKeptCounts = 64;

struct KeptCount {
  std::filesystem::path catalogue;
  std::string rule;
  std::int64_t generation = 0;
  std::int64_t count = 0;
  // The value of uses_ at the latest find or keep, a running counter rather than a clock time.
  std::uint64_t last_use = 0;
};

class CountCache {
 public:
  std::optional<std::int64_t> find(const std::filesystem::path& catalogue, const std::string& rule,
                                   std::int64_t generation) {
    std::lock_guard guard(mutex_);
    for (KeptCount& kept : kept_) {
      if (kept.generation == generation && kept.rule == rule && kept.catalogue == catalogue) {
        kept.last_use = ++uses_;
        return kept.count;
      }
    }
    return std::nullopt;
  }

  // Replaces the entry of the same catalogue and rule whatever its generation, so each pair holds
  // one slot and an outdated count goes at the next keep. When the pair is new and 64 entries are
  // kept, the one with the smallest last_use makes room.
  void keep(KeptCount count) {
    std::lock_guard guard(mutex_);
    count.last_use = ++uses_;
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const KeptCount& kept) {
      return kept.rule == count.rule && kept.catalogue == count.catalogue;
    });
    if (same == kept_.end() && kept_.size() == kKeptCounts) {
      same = std::min_element(kept_.begin(), kept_.end(),
                              [](const KeptCount& a, const KeptCount& b) { return a.last_use < b.last_use; });
    }
    if (same == kept_.end()) {
      kept_.push_back(std::move(count));
    } else {
      *same = std::move(count);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<KeptCount> kept_;
  std::uint64_t uses_ = 0;
};

CountCache& cache() {
  static CountCache instance;
  return instance;
}

}  // namespace

std::optional<std::int64_t> smart_count_cached(const std::filesystem::path& catalogue, const std::string& rule,
                                               std::int64_t generation) {
  return cache().find(catalogue, rule, generation);
}

void smart_count_keep(const std::filesystem::path& catalogue, std::string rule, std::int64_t generation,
                      std::int64_t count) {
  cache().keep(KeptCount{catalogue, std::move(rule), generation, count, 0});
}

}  // namespace quillory
