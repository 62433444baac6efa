#pragma once
// The statements a reconcile writes to asset rows, naming each row by id. Many rows are written
// in transactions of a few hundred: one commit per row made a reconcile over 100 000 files that
// had gone take half a minute.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"
#include "core/reconcile/stored_path.h"

namespace quillory {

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
