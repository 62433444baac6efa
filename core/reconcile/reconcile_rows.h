#pragma once
// The catalogue rows a reconcile compares with the disk: the whole catalogue, or the rows whose
// path lies in a list of folders.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"
#include "core/reconcile/disk_listing.h"

namespace quillory {

struct AssetFileRow {
  std::string id;
  std::string original_path;
  std::optional<ContentHash> original_hash;  // none when the stored blob is not 32 bytes
  std::optional<std::int64_t> size_bytes;
  std::optional<std::int64_t> file_mtime_ms;
  std::optional<std::int64_t> missing_since;
  bool trashed = false;
};

// A column of the wrong type is a database error.
Result<std::vector<AssetFileRow>, LibraryError> reconcile_rows_all(const db::Pool& pool);
// Each row once, even when folders overlap. The prefix test is bound text compared with
// substr, so "%", "_" and quotes in a folder's name match only themselves.
Result<std::vector<AssetFileRow>, LibraryError> reconcile_rows_in_folders(const db::Pool& pool,
                                                                          const std::vector<ReconcileFolder>& folders);

}  // namespace quillory
