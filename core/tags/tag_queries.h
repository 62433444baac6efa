#pragma once
// What the tag commands read: an asset's label ids, the number of tagged assets, and the labels
// present in the library with their asset counts, optionally narrowed to a selection.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/tags/tag_store.h"

namespace quillory {

// Best first, equal probabilities by label id.
Result<std::vector<std::string>, ScanIndexError> asset_label_ids(const db::Pool& pool, const Uuid& asset_id);
// Tagged assets outside the trash.
Result<std::uint32_t, ScanIndexError> tagged_count(const db::Pool& pool);
// (label id, assets) by label id over the assets outside the trash that carry every selected
// label (repeated ids count once); counts clamp at 2^32 - 1.
Result<std::vector<std::pair<std::string, std::uint32_t>>, ScanIndexError> library_label_counts(
    const db::Pool& pool, const std::vector<std::string>& selected);

}  // namespace quillory
