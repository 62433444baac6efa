#pragma once
// The catalogue's change generations, and the answers kept with the generation they were read
// at: triggers raise a generation with every change of the rows that cached read answers depend
// on, so a kept answer is current exactly while the generation has not moved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Moves with the asset and thumbnail rows that the grid's cached answers read.
Result<std::int64_t, LibraryError> catalog_generation(db::Connection& connection);

// Moves with everything a smart rule reads: the asset columns of its conditions, EXIF rows,
// faces and media types.
Result<std::int64_t, LibraryError> rule_generation(db::Connection& connection);

// Up to `Capacity` answers, one per key (compared with ==), each with the generation it was read
// at; a new key past the capacity takes the place of the one used longest ago. Shared by threads.
template <class Key, class Value, std::size_t Capacity>
class GenerationCache {
 public:
  // The answer kept for the key at exactly this generation.
  std::optional<Value> find(const Key& key, std::int64_t generation) {
    std::lock_guard guard(mutex_);
    for (Kept& kept : kept_) {
      if (kept.generation == generation && kept.key == key) {
        kept.last_use = ++uses_;
        return kept.value;
      }
    }
    return std::nullopt;
  }

  // Keeps the answer, in place of the key's earlier one.
  void keep(Key key, std::int64_t generation, Value value) {
    std::lock_guard guard(mutex_);
    Kept answer{std::move(key), generation, std::move(value), ++uses_};
    auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.key == answer.key; });
    if (same == kept_.end() && kept_.size() == Capacity) {
      same = std::min_element(kept_.begin(), kept_.end(),
                              [](const Kept& a, const Kept& b) { return a.last_use < b.last_use; });
    }
    if (same == kept_.end()) {
      kept_.push_back(std::move(answer));
    } else {
      *same = std::move(answer);
    }
  }

 private:
  struct Kept {
    Key key;
    std::int64_t generation = 0;
    Value value;
    std::uint64_t last_use = 0;
  };

  std::mutex mutex_;
  std::vector<Kept> kept_;
  std::uint64_t uses_ = 0;
};

}  // namespace quillory
