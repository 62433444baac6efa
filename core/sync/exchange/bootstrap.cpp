#include "core/sync/exchange/bootstrap.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_load.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::sync";

struct ReadPositions {
  SegmentMap cursors;
  std::int64_t catalog_version = 0;
  std::uint64_t own_published = 0;
};

Result<ReadPositions, LibraryError> read_positions(const SyncSite& site) {
  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto cursors = store_cursors_list(**connection);
  if (!cursors) return make_unexpected(cursors.error());
  auto version = store_catalog_version(**connection);
  if (!version) return make_unexpected(version.error());
  auto published = published_mark_get(**connection, site.device);
  if (!published) return make_unexpected(published.error());
  return ReadPositions{std::move(*cursors), *version, *published};
}

}  // namespace

Result<bool, LibraryError> bootstrap_from_snapshot(const SyncSite& site, const SegmentMap& lowest,
                                                   const SegmentMap& highest) {
  auto positions = read_positions(site);
  if (!positions) return make_unexpected(positions.error());
  if (!bootstrap_needed(bootstrap_held(positions->cursors, site.device, positions->own_published), lowest)) {
    return false;
  }
  const auto dir = snapshots_dir(site.root);
  auto entries = snapshot_list_with_vectors(*site.share, dir);
  if (!entries) return make_unexpected(LibraryError::io(dir, entries.error()));
  auto choices = snapshot_choices_for_bootstrap(std::move(*entries), positions->catalog_version, lowest);
  std::erase_if(choices, [&](const SnapshotEntry& entry) {
    if (snapshot_claims_hold(entry, highest, site.device, positions->own_published)) return false;
    log_warn(kTarget, "op log: a snapshot claims segments that were never published, it is passed by",
             {{"hlc", hlc_debug_text(entry.first)}});
    return true;
  });
  if (choices.empty()) return false;

  std::lock_guard copying(sync_local_copy_lock(site.catalogue_path));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const auto& entry = choices[i];
    auto loaded = snapshot_load(site, entry);
    if (loaded) {
      log_info(kTarget, "op log: the catalog started from a snapshot", {{"hlc", hlc_debug_text(entry.first)}});
      return true;
    }
    if (!loaded.error().catalogue_unchanged || i + 1 == choices.size()) {
      return make_unexpected(std::move(loaded.error().error));
    }
    log_warn(kTarget, "op log: a snapshot could not be loaded, trying an older one",
             {{"hlc", hlc_debug_text(entry.first)}, {"error", loaded.error().error.message()}});
  }
  return false;
}

SegmentMap bootstrap_held(const SegmentMap& cursors, const Uuid& own_device, std::uint64_t own_published) {
  SegmentMap held = cursors;
  if (own_published > 0) {
    auto [own, added] = held.try_emplace(own_device, own_published);
    if (!added) own->second = std::max(own->second, own_published);
  }
  return held;
}

bool bootstrap_needed(const SegmentMap& held, const SegmentMap& lowest) {
  return std::any_of(lowest.begin(), lowest.end(), [&](const auto& folder) {
    const auto last = held.find(folder.first);
    if (last == held.end()) return held.empty() && folder.second > 1;
    return last->second + 1 < folder.second;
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
