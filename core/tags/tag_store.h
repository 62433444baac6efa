#pragma once
// The catalogue side of tagging: each asset's tag status, the assets the tag pass still has to
// read (photos, live photos and videos with a 512-pixel thumbnail, neither trashed nor missing).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"
#include "core/tags/tag_image_score.h"

namespace quillory {

enum class TagStatus { Pending, Tagged, DecodeFailed, ProcessingFailed };
inline constexpr ScanStatusColumn<TagStatus> kTagStatus{"tag_status",
                                                 {scan_status::kPending, scan_status::kTagged, scan_status::kDecodeFailed,
                                                  scan_status::kProcessingFailed}};

struct TagCandidate {
  Uuid id;
  std::string path;  // of the 512-pixel thumbnail, relative to the library root
};

Result<std::uint32_t, ScanIndexError> tag_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since);
// Oldest import first; the first row whose id is no UUID fails the whole batch.
Result<std::vector<TagCandidate>, ScanIndexError> tag_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since);

// Storing one asset's labels: its tag rows, its search text in every language and the status
// tagged, in one transaction.

Status<ScanIndexError> tag_result_store(const db::Pool& pool, const Uuid& asset_id, const std::vector<TagScore>& scores);

}  // namespace quillory
