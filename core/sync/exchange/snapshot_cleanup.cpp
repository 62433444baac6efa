#include "core/sync/exchange/snapshot_cleanup.h"

#include <algorithm>
#include <string>

#include "core/sync/exchange/snapshot_files.h"

namespace quillory {
namespace {

std::uint64_t age_ms(const Hlc& hlc, std::int64_t now_ms) {
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(now_ms, 0));
  return now > hlc.wall_ms ? now - hlc.wall_ms : 0;
}

Status<IoError> remove_if_there(const ShareFs& share, const std::filesystem::path& path) {
  auto removed = share.remove(path);
  if (!removed && !removed.error().is_not_found()) return removed;
  return {};
}

// Databases of `device` whose vector is not there: a publish or a deletion that was cut short.
Status<IoError> sweep_orphans(const ShareFs& share, const Uuid& device, const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) return entries.error().is_not_found() ? Status<IoError>{} : make_unexpected(entries.error());
  std::vector<std::string> vectors;
  for (const auto& entry : *entries) vectors.push_back(entry.name);
  std::sort(vectors.begin(), vectors.end());
  for (const auto& entry : *entries) {
    const std::string_view name = entry.name;
    if (!name.ends_with(kSnapshotDatabaseSuffix)) continue;
    const auto key = name.substr(0, name.size() - kSnapshotDatabaseSuffix.size());
    const auto hlc = hlc_parse_sort_key(key);
    if (!hlc || hlc->device != device) continue;
    if (std::binary_search(vectors.begin(), vectors.end(), std::string(key) + std::string(kSnapshotVectorSuffix))) {
      continue;
    }
    if (auto removed = remove_if_there(share, dir / entry.name); !removed) return removed;
  }
  return {};
}

}  // namespace

std::vector<Hlc> snapshot_keep_select(std::vector<SnapshotCandidate> candidates, std::int64_t version,
                                      std::int64_t now_ms) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const SnapshotCandidate& a, const SnapshotCandidate& b) { return a.hlc > b.hlc; });
  if (candidates.size() <= kSnapshotsKeptNewest) return {};
  std::optional<Hlc> old_keeper;
  std::optional<Hlc> young_keeper;
  for (const auto& candidate : candidates) {
    if (candidate.catalog_version != version) continue;
    if (age_ms(candidate.hlc, now_ms) > kSnapshotAgeLimitMs) {
      if (!old_keeper) old_keeper = candidate.hlc;
    } else {
      young_keeper = candidate.hlc;
    }
  }
  std::vector<Hlc> deleted;
  for (std::size_t i = kSnapshotsKeptNewest; i < candidates.size(); ++i) {
    const auto& hlc = candidates[i].hlc;
    if (hlc != old_keeper && hlc != young_keeper) deleted.push_back(hlc);
  }
  return deleted;
}

Result<std::uint64_t, IoError> snapshot_cleanup(const ShareFs& share, const Uuid& device, std::int64_t version,
                                                std::int64_t now_ms, const std::filesystem::path& dir) {
  auto stamps = snapshot_list(share, dir);
  if (!stamps) return make_unexpected(stamps.error());
  std::vector<SnapshotCandidate> candidates;
  for (const auto& hlc : *stamps) {
    if (hlc.device != device) continue;
    auto vector = snapshot_vector_read(share, dir, hlc);
    if (!vector) return make_unexpected(vector.error());
    candidates.push_back({*vector ? std::optional((*vector)->catalog_version) : std::nullopt, hlc});
  }
  const auto deleted = snapshot_keep_select(std::move(candidates), version, now_ms);
  for (const auto& hlc : deleted) {
    const std::string key = sort_key(hlc);
    if (auto removed = remove_if_there(share, dir / (key + std::string(kSnapshotVectorSuffix))); !removed) {
      return make_unexpected(removed.error());
    }
    if (auto removed = remove_if_there(share, dir / (key + std::string(kSnapshotDatabaseSuffix))); !removed) {
      return make_unexpected(removed.error());
    }
  }
  if (auto swept = sweep_orphans(share, device, dir); !swept) return make_unexpected(swept.error());
  return deleted.size();
}

}  // namespace quillory
