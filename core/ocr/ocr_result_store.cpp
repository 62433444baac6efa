#include "core/ocr/ocr_result_store.h"

#include "core/derived/rows.h"
#include "core/scan/scan_query.h"

namespace quillory {

Status<OcrIndexError> ocr_result_store(const db::Pool& pool, const Uuid& asset_id, const OcrResult& result,
                                       std::int64_t scanned_at) {
  std::vector<ArtifactOcrLine> rows;
  rows.reserve(result.lines.size());
  for (const OcrLine& line : result.lines) {
    rows.push_back(ArtifactOcrLine{line.text, static_cast<double>(line.confidence), ocr_quad_json(line.quad)});
  }
  return scan_store_in_transaction<OcrIndexError>(pool, [&](db::Connection& connection) -> Status<OcrIndexError> {
    if (auto written = rows_replace_ocr(connection, asset_id, result.source_w, result.source_h, scanned_at, rows);
        !written) {
      return make_unexpected(OcrIndexError{OcrIndexError::Kind::Library, {}, written.error(), {}, 0});
    }
    return ocr_status_set(connection, asset_id, OcrStatus::Scanned);
  });
}

}  // namespace quillory
