#pragma once
// Brings the catalogue in line with the people's `merged_into` and `deleted` columns, whatever
// order the operations that set them came in: each merged, deleted or retired person's `retired`
// flag, where its faces stand, and the person names of the photos whose faces moved. Everything
// is derived afresh, so settling twice changes nothing the second time.
#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Runs on the caller's connection or transaction and stops at the first failure.
Status<LibraryError> person_merges_settle(db::Connection& connection);

}  // namespace quillory
