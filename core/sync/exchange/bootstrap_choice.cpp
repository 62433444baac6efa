#include "core/sync/exchange/bootstrap_choice.h"

#include <algorithm>

namespace quillory {

bool bootstrap_needed(const SegmentMap& cursors, const SegmentMap& lowest) {
  return std::any_of(lowest.begin(), lowest.end(), [&](const auto& folder) {
    const auto cursor = cursors.find(folder.first);
    if (cursor == cursors.end()) return cursors.empty() && folder.second > 1;
    return cursor->second + 1 < folder.second;
  });
}

bool snapshot_claims_hold(const SnapshotEntry& entry, const SegmentMap& highest, const Uuid& own_device,
                          std::uint64_t own_published) {
  return std::all_of(entry.second.devices.begin(), entry.second.devices.end(), [&](const auto& claim) {
    if (claim.first == own_device && claim.second > own_published) return false;
    const auto top = highest.find(claim.first);
    return top == highest.end() || claim.second <= top->second;
  });
}

bool snapshot_covers_share(std::int64_t catalog_version, const SegmentMap& lowest, const SnapshotEntry& entry) {
  const auto& vector = entry.second;
  if (vector.catalog_version != catalog_version) return false;
  return std::all_of(lowest.begin(), lowest.end(), [&](const auto& folder) {
    const auto reached = vector.devices.find(folder.first);
    const std::uint64_t next = reached == vector.devices.end() ? 1 : reached->second + 1;
    return next >= folder.second;
  });
}

std::vector<SnapshotEntry> snapshot_choices_for_bootstrap(std::vector<SnapshotEntry> entries,
                                                          std::int64_t catalog_version, const SegmentMap& lowest) {
  std::erase_if(entries, [&](const SnapshotEntry& entry) { return !snapshot_covers_share(catalog_version, lowest, entry); });
  // Between equal stamps the later listed entry wins, so it must come first after the sort.
  std::reverse(entries.begin(), entries.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SnapshotEntry& a, const SnapshotEntry& b) { return b.first < a.first; });
  return entries;
}

}  // namespace quillory
