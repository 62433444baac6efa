#include "core/ocr/ocr_result_store.h"

#include "core/derived/rows.h"
#include "core/scan/scan_query.h"

namespace quillory {

Status<ScanIndexError> ocr_result_store(const db::Pool& pool, const Uuid& asset_id, const OcrResult& result,
                                       std::int64_t scanned_at) {
  std::vector<ArtifactOcrLine> rows;
  rows.reserve(result.lines.size());
  for (const OcrLine& line : result.lines) {
    rows.push_back(ArtifactOcrLine{line.text, static_cast<double>(line.confidence), ocr_quad_json(line.quad)});
  }
  return scan_store_in_transaction<ScanIndexError>(pool, [&](db::Connection& connection) -> Status<ScanIndexError> {
    if (auto written = rows_replace_ocr(connection, asset_id, result.source_w, result.source_h, scanned_at, rows);
        !written) {
      return make_unexpected(ScanIndexError::of_library(written.error()));
    }
    return ocr_status_set(connection, asset_id, OcrStatus::Scanned);
  });
}

}  // namespace quillory
