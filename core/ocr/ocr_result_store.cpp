#include "core/ocr/ocr_result_store.h"

#include "core/db/transaction.h"
#include "core/derived/rows.h"

namespace quillory {

Status<OcrIndexError> ocr_result_store(const db::Pool& pool, const Uuid& asset_id, const OcrResult& result,
                                       std::int64_t scanned_at) {
  std::vector<ArtifactOcrLine> rows;
  rows.reserve(result.lines.size());
  for (const OcrLine& line : result.lines) {
    rows.push_back(ArtifactOcrLine{line.text, static_cast<double>(line.confidence), ocr_quad_json(line.quad)});
  }
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(OcrIndexError::database(connection.error().text()));
  auto transaction = db::Transaction::begin(**connection);
  if (!transaction) return make_unexpected(OcrIndexError::database(transaction.error().text()));
  if (auto written = rows_replace_ocr(**connection, asset_id, result.source_w, result.source_h, scanned_at, rows);
      !written) {
    return make_unexpected(OcrIndexError{OcrIndexError::Kind::Library, {}, written.error(), {}, 0});
  }
  if (auto marked = ocr_status_set(**connection, asset_id, OcrStatus::Scanned); !marked) return marked;
  if (auto committed = transaction->commit(); !committed) {
    return make_unexpected(OcrIndexError::database(committed.error().text()));
  }
  return {};
}

}  // namespace quillory
