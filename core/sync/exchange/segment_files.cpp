#include "core/sync/exchange/segment_files.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/snapshot_files.h"

namespace quillory {

Result<std::vector<std::uint64_t>, IoError> journal_segment_list(const ShareFs& share,
                                                                 const std::filesystem::path& dir) {
  auto entries = share.list(dir);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<std::uint64_t>{};
    return make_unexpected(entries.error());
  }
  std::vector<std::uint64_t> sequences;
  for (const auto& entry : *entries) {
    if (const auto sequence = segment_name_parse(entry.name)) sequences.push_back(*sequence);
  }
  std::sort(sequences.begin(), sequences.end());
  return sequences;
}

Result<std::uint64_t, IoError> journal_segment_write_next(const ShareFs& share, const std::filesystem::path& dir,
                                                          std::string_view bytes, std::uint64_t published_before) {
  auto listed = journal_segment_list(share, dir);
  if (!listed) return make_unexpected(listed.error());
  const std::uint64_t highest = std::max(listed->empty() ? 0 : listed->back(), published_before);
  const std::uint64_t next = highest + 1;
  if (auto published = share.publish(dir, segment_file_name(next), bytes); !published) {
    return make_unexpected(published.error());
  }
  return next;
}

Result<std::vector<DeviceDir>, IoError> sync_dir_scan(const ShareFs& share, const std::filesystem::path& sync_folder) {
  auto entries = share.list(sync_folder);
  if (!entries) {
    if (entries.error().is_not_found()) return std::vector<DeviceDir>{};
    return make_unexpected(entries.error());
  }
  std::vector<DeviceDir> dirs;
  for (const auto& entry : *entries) {
    const auto device = Uuid::parse(entry.name);
    if (!device || !entry.is_directory) continue;
    const auto path = sync_folder / entry.name;
    auto sequences = journal_segment_list(share, path);
    if (!sequences) {
      log_warn("quillory::sync", "op log: a device folder could not be listed, passed by in this pull",
               {{"device", device->to_string()}, {"path", path_text(path)}, {"error", sequences.error().text()}});
      continue;
    }
    dirs.push_back({path, *device, std::move(*sequences)});
  }
  return dirs;
}

std::string segment_file_name(std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  if (digits.size() < kSegmentNameDigits) digits.insert(0, kSegmentNameDigits - digits.size(), '0');
  return digits + std::string(kSegmentSuffix);
}

std::optional<std::uint64_t> segment_name_parse(std::string_view name) {
  if (!name.ends_with(kSegmentSuffix)) return std::nullopt;
  const std::string_view digits = name.substr(0, name.size() - kSegmentSuffix.size());
  if (digits.size() < kSegmentNameDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

Result<std::uint64_t, IoError> prune_old_segments(const ShareFs& share, const std::filesystem::path& dir,
                                                  std::uint64_t bound) {
  auto listed = journal_segment_list(share, dir);
  if (!listed) return make_unexpected(listed.error());
  if (listed->empty()) return 0;
  bound = std::min(bound, listed->back() - 1);
  std::uint64_t removed = 0;
  for (const auto sequence : *listed) {
    if (sequence > bound) break;
    if (auto gone = share.remove(dir / segment_file_name(sequence)); !gone) return make_unexpected(gone.error());
    ++removed;
  }
  return removed;
}

Result<std::uint64_t, LibraryError> prune_own_segments(const SyncSite& site) {
  const auto dir = snapshots_dir(site.root);
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(site.clock.now(), 0));
  auto listed = snapshot_list(*site.share, dir);
  if (!listed) return make_unexpected(LibraryError::io(dir, listed.error()));
  const auto covering = std::find_if(listed->rbegin(), listed->rend(), [&](const Hlc& hlc) {
    return now > hlc.wall_ms && now - hlc.wall_ms > kSnapshotAgeLimitMs;
  });
  if (covering == listed->rend()) return 0;
  auto vector = snapshot_vector_read(*site.share, dir, *covering);
  if (!vector) return make_unexpected(LibraryError::io(dir, vector.error()));
  if (!*vector) return 0;

  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto version = store_catalog_version(**connection);
  if (!version) return make_unexpected(version.error());
  if ((*vector)->catalog_version != *version) return 0;
  auto cursor = store_cursor_get(**connection, site.device);
  if (!cursor) return make_unexpected(cursor.error());
  const auto entry = (*vector)->devices.find(site.device);
  const std::uint64_t covered = entry == (*vector)->devices.end() ? 0 : entry->second;
  const auto own = device_sync_dir(site.root, site.device);
  auto pruned = prune_old_segments(*site.share, own, std::min(cursor->value_or(0), covered));
  if (!pruned) return make_unexpected(LibraryError::io(own, pruned.error()));
  return *pruned;
}

}  // namespace quillory
