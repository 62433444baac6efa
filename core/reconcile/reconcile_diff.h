#pragma once
// The comparison of catalogue rows with the files listed on disk: which rows are as they were,
// which need a look at their file, which are gone, and which files the catalogue does not know
// by path. Pure: reads nothing but its inputs.
//
// Several rows may share a path (content replaced in place leaves the old row missing beside
// the new one), so the rows are grouped per path: the live row whose file was present is
// compared first, and a missing row is only ever taken back by its own id.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/reconcile/disk_listing.h"
#include "core/reconcile/reconcile_rows.h"

namespace quillory {

struct ReconcileDiff {
  struct RowAtEntry {
    std::size_t row = 0;
    std::size_t entry = 0;
  };
  // A listed path whose only live rows are missing, none of them matching the file's size and
  // time: the file has to be hashed to tell whether it is one of them.
  struct Returned {
    std::size_t entry = 0;
    std::vector<std::size_t> rows;
  };

  std::vector<std::size_t> new_files;  // entries without a row at their path, in listing order
  std::vector<RowAtEntry> backfill;    // no time stored yet: filled in without reading the file
  std::vector<RowAtEntry> changed;     // size or time differ: the file is hashed again
  std::vector<RowAtEntry> reappeared;  // a missing row whose file is back with its size and time
  std::vector<Returned> returned;
  std::vector<std::size_t> gone;  // live rows that were present and whose path was not listed
  std::uint64_t unchanged = 0;
  std::unordered_map<std::string_view, std::size_t> listed;  // each entry's path (a view) to its index
};

// Trashed rows are never classified, but their paths still count as known. Rows in an unknown
// folder (one the listing could not read) are left out for this run.
ReconcileDiff reconcile_classify(const std::vector<AssetFileRow>& rows, const std::vector<DiskEntry>& entries,
                                 const std::vector<ReconcileFolder>& unknown);

// The file is as the row recorded it: both times present and equal, and both sizes absent or
// equal.
bool entry_matches_row(const DiskEntry& entry, const AssetFileRow& row);

}  // namespace quillory
