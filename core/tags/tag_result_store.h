#pragma once
// Storing one asset's labels: its tag rows, its search text in every language and the status
// tagged, in one transaction.
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/tags/tag_image_score.h"
#include "core/tags/tag_store.h"

namespace quillory {

Status<ScanIndexError> tag_result_store(const db::Pool& pool, const Uuid& asset_id, const std::vector<TagScore>& scores);

}  // namespace quillory
