/*
 * Compares catalogue rows with listed files by grouping the rows per path and settling each path
 * once, at its first row. Entries whose path has no row are collected beforehand as new files. The
 * results are indices into the two input vectors, and the keys of `listed` are views into the
 * entries' strings, so both inputs must outlive the diff unchanged.
 */
#include "core/reconcile/reconcile_diff.h"

#include <unordered_map>

namespace quillory {
namespace {

// Marks the end of a chain.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Rows chained per path, in load order, without a list per path.
struct RowsByPath {
  std::unordered_map<std::string_view, std::size_t> last;  // the path's latest row
  std::vector<std::size_t> next;
  std::vector<bool> first;  // the row is its path's first

  explicit RowsByPath(const std::vector<AssetFileRow>& rows) : next(rows.size(), kNone), first(rows.size(), false) {
    last.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Rows at paths a, b, a give last[a] = 2, last[b] = 1, next[0] = 2 and first = true, true,
      // false.
      const auto [at, added] = last.try_emplace(rows[i].original_path, i);
      if (added) {
        first[i] = true;
      } else {
        next[at->second] = i;
        at->second = i;
      }
    }
  }
};

void classify_path(const std::vector<AssetFileRow>& rows, const RowsByPath& by_path, std::size_t head,
                   const DiskEntry* entry, std::size_t entry_index, ReconcileDiff& diff) {
  std::vector<std::size_t> present;
  std::vector<std::size_t> missing;
  for (std::size_t i = head; i != kNone; i = by_path.next[i]) {
    // A path with only trashed rows therefore ends with no outcome at all.
    if (rows[i].trashed) continue;
    (rows[i].missing_since ? missing : present).push_back(i);
  }
  if (entry == nullptr) {
    // Rows already missing need no change when the file is still absent.
    diff.gone.insert(diff.gone.end(), present.begin(), present.end());
    return;
  }
  if (!present.empty()) {
    // One file cannot be the content of two present rows: the first is compared, the others
    // are gone from this path.
    diff.gone.insert(diff.gone.end(), present.begin() + 1, present.end());
    const AssetFileRow& row = rows[present.front()];
    const ReconcileDiff::RowAtEntry at{present.front(), entry_index};
    // Tested before the match, which fails without a stored time and would send the row to be
    // hashed.
    if (!row.file_mtime_ms) {
      diff.backfill.push_back(at);
    } else if (entry_matches_row(*entry, row)) {
      ++diff.unchanged;
    } else {
      diff.changed.push_back(at);
    }
    return;
  }
  if (missing.empty()) return;
  // The first match in load order takes the file; the other rows stay missing.
  for (const std::size_t i : missing) {
    if (entry_matches_row(*entry, rows[i])) {
      diff.reappeared.push_back({i, entry_index});
      return;
    }
  }
  diff.returned.push_back({entry_index, std::move(missing)});
}

}  // namespace

bool entry_matches_row(const DiskEntry& entry, const AssetFileRow& row) {
  // Two absent times do not count as equal, whereas two absent sizes do.
  if (!entry.mtime_ms || !row.file_mtime_ms || *entry.mtime_ms != *row.file_mtime_ms) return false;
  if (entry.size.has_value() != row.size_bytes.has_value()) return false;
  return !entry.size || static_cast<std::int64_t>(*entry.size) == *row.size_bytes;
}

ReconcileDiff reconcile_classify(const std::vector<AssetFileRow>& rows, const std::vector<DiskEntry>& entries,
                                 const std::vector<ReconcileFolder>& unknown) {
  ReconcileDiff diff;
  diff.listed.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) diff.listed.try_emplace(entries[i].rel, i);
  const RowsByPath by_path(rows);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!by_path.last.contains(entries[i].rel)) diff.new_files.push_back(i);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!by_path.first[i]) continue;  // its path was handled with its first row
    const std::string_view path = rows[i].original_path;
    if (!unknown.empty() && path_in_any_folder(path, unknown)) continue;
    const auto entry = diff.listed.find(path);
    const bool listed = entry != diff.listed.end();
    // Index 0 is only a filler here; it is not read when the entry is null.
    classify_path(rows, by_path, i, listed ? &entries[entry->second] : nullptr, listed ? entry->second : 0, diff);
  }
  return diff;
}

}  // namespace quillory
