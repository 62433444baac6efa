#pragma once
// Read times of cached copies that are not written yet. A cache hit notes its time here instead
// of committing a write of its own (a write-ahead-log commit per tile); the times go to the cache
// in one transaction once the oldest of them is a few seconds old or a few hundred copies wait,
// and always before an eviction decides what to drop, so that eviction still sees every read.
// Times not written when the process ends are lost: they only order eviction.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillory {

inline constexpr std::int64_t kMapReadTimesWriteMs = 5'000;
inline constexpr std::size_t kMapReadTimesMaxKeys = 256;  // bounds one write's cost

using MapReadTime = std::pair<std::string, std::int64_t>;  // key, Unix ms of its latest read

class MapReadTimes {
 public:
  // Notes a read of `key` at `now_ms`; true when the times are due to be written: the oldest one
  // not written is kMapReadTimesWriteMs old, the clock went back past it, or kMapReadTimesMaxKeys
  // copies wait.
  bool note(std::string_view key, std::int64_t now_ms);
  // Takes every time not written yet, the latest per key.
  std::vector<MapReadTime> take();
  // Puts back times whose write failed; a later time noted meanwhile for a key wins.
  void restore(std::vector<MapReadTime> times);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::int64_t> times_;  // guarded by mutex_
  std::optional<std::int64_t> oldest_;                   // guarded by mutex_; the first note since the last take
};

}  // namespace quillory
