#pragma once
// Storing one photo's answer: its lines, its size, its search text and the status scanned, in one
// transaction, so that a scanned photo always has its rows.
#include <cstdint>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/ocr/ocr_store.h"

namespace quillory {

Status<ScanIndexError> ocr_result_store(const db::Pool& pool, const Uuid& asset_id, const OcrResult& result,
                                       std::int64_t scanned_at);

}  // namespace quillory
