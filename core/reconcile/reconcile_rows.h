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
#include "core/reconcile/stored_path.h"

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

// The statements a reconcile writes to asset rows, naming each row by id. Many rows are written
// in transactions of a few hundred: one commit per row made a reconcile over 100 000 files that
// had gone take half a minute.
struct AssetFileFacts {
  std::string id;
  StoredFile file;
};

// Each file's time (NULL when it could not be read) and size (the stored one kept when it could
// not be read); `clear_missing` also takes the rows out of the missing state.
Status<LibraryError> asset_file_facts_write(const db::Pool& pool, const std::vector<AssetFileFacts>& rows,
                                            bool clear_missing);

// Marks the rows missing since `now_ms`; a row already missing keeps the time it was first found
// gone. The number of rows that were present and are now missing.
Result<std::uint64_t, LibraryError> asset_mark_missing(const db::Pool& pool, const std::vector<std::string>& ids,
                                                       std::int64_t now_ms);

}  // namespace quillory
