#pragma once
// The catalogue side of text recognition: each photo's recognition status, the photos the text
// pass still has to read (photos and live photos, neither trashed nor missing) and the stored
// text of one photo.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/scan_status.h"
#include "core/ocr/ocr_types.h"
#include "core/scan/scan_query.h"

namespace quillory {

enum class OcrStatus { Pending, Scanned, DecodeFailed, ProcessingFailed };
inline constexpr ScanStatusColumn<OcrStatus> kOcrStatus{"ocr_status",
                                                 {scan_status::kPending, scan_status::kScanned, scan_status::kDecodeFailed,
                                                  scan_status::kProcessingFailed}};

struct OcrCandidate {
  Uuid id;
  std::string original_path;     // relative to the library root, '/' separators
  std::uint32_t orientation = 1;  // 1 when NULL, negative or too large
};

Result<std::uint32_t, ScanIndexError> ocr_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since);
// Oldest import first; the first row whose id is no UUID fails the whole batch.
Result<std::vector<OcrCandidate>, ScanIndexError> ocr_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since);
// Scanned photos outside the trash.
Result<std::uint32_t, ScanIndexError> ocr_scanned_count(const db::Pool& pool);

// None when the photo has no stored answer (never read, or its reading failed).
Result<std::optional<OcrResult>, ScanIndexError> ocr_result_load(const db::Pool& pool, const Uuid& asset_id);

// "[x0,y0,...]" with each number in its shortest form that reads back as the same float.
std::string ocr_quad_json(const Quad& quad);
// Exactly eight numbers, white space allowed around the tokens.
std::optional<Quad> ocr_quad_parse(std::string_view text);
// {"source_w","source_h","lines":[{"quad","text","confidence"}]} in that key order.
Json ocr_result_to_json(const OcrResult& result);

// Storing one photo's answer: its lines, its size, its search text and the status scanned, in one
// transaction, so that a scanned photo always has its rows.

Status<ScanIndexError> ocr_result_store(const db::Pool& pool, const Uuid& asset_id, const OcrResult& result,
                                       std::int64_t scanned_at);

}  // namespace quillory
