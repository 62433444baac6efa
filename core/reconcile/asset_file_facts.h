#pragma once
// The statements a reconcile writes to one asset row, each on its own and naming the row by id.
#include <cstdint>
#include <string>

#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"
#include "core/reconcile/stored_path.h"

namespace quillory {

// The file's time (NULL when it could not be read) and size (the stored one kept when it could
// not be read); `clear_missing` also takes the row out of the missing state.
Status<LibraryError> asset_file_facts_write(const db::Pool& pool, const std::string& id, const StoredFile& file,
                                            bool clear_missing);

// True when the row was present and is now missing since `now_ms`; a row already missing keeps
// the time it was first found gone.
Result<bool, LibraryError> asset_mark_missing(const db::Pool& pool, const std::string& id, std::int64_t now_ms);

}  // namespace quillory
