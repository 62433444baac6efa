#include "core/map/read_times.h"

#include <algorithm>

namespace quillory {

bool MapReadTimes::note(std::string_view key, std::int64_t now_ms) {
  std::lock_guard guard(mutex_);
  auto [it, added] = times_.try_emplace(std::string(key), now_ms);
  if (!added) it->second = std::max(it->second, now_ms);
  if (!oldest_) oldest_ = now_ms;
  return now_ms - *oldest_ >= kMapReadTimesWriteMs || now_ms < *oldest_ || times_.size() >= kMapReadTimesMaxKeys;
}

std::vector<MapReadTime> MapReadTimes::take() {
  std::lock_guard guard(mutex_);
  std::vector<MapReadTime> times(std::make_move_iterator(times_.begin()), std::make_move_iterator(times_.end()));
  times_.clear();
  oldest_.reset();
  return times;
}

void MapReadTimes::restore(std::vector<MapReadTime> times) {
  std::lock_guard guard(mutex_);
  for (auto& [key, at] : times) {
    if (!oldest_ || at < *oldest_) oldest_ = at;
    auto [it, added] = times_.try_emplace(std::move(key), at);
    if (!added) it->second = std::max(it->second, at);
  }
}

}  // namespace quillory
