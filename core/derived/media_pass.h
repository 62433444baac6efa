#pragma once
// Which assets the media-type pass still has to classify.
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

// The assets whose media types are pending, in no particular order; one id that is not a
// UUID fails the whole list.
Result<std::vector<Uuid>, LibraryError> media_pass_pending_assets(const db::Pool& pool);

}  // namespace quillory
