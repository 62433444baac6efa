#include "core/ocr/ocr_store.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "core/derived/rows.h"
#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"

namespace quillory {

namespace {

constexpr std::string_view kEligible = "kind IN ('photo', 'live_photo') AND deleted_at IS NULL AND missing_since IS NULL";

using Sql = db::SqlAs<ScanIndexError>;

std::string float_text(float value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, written.ptr);
}

// The float as the double its shortest text reads as, so that JSON shows that text.
double shortest_double(float value) { return std::strtod(float_text(value).c_str(), nullptr); }

Result<OcrCandidate, CandidateReadError> candidate_read(const db::Statement& row) {
  auto id = candidate_id(row, 0);
  if (!id) return make_unexpected(std::move(id.error()));
  auto path = candidate_text(row, 1, "original_path");
  if (!path) return make_unexpected(std::move(path.error()));
  OcrCandidate candidate{*id, std::move(*path), 1};
  const db::ColumnType type = row.column_type(2);
  if (type == db::ColumnType::Integer) {
    const std::int64_t orientation = row.column_int64(2);
    if (orientation >= 0 && orientation <= std::numeric_limits<std::uint32_t>::max()) {
      candidate.orientation = static_cast<std::uint32_t>(orientation);
    }
  } else if (type != db::ColumnType::Null) {
    return make_unexpected(CandidateReadError{false, "column orientation is not an integer"});
  }
  return candidate;
}

}  // namespace

Result<std::uint32_t, ScanIndexError> ocr_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since) {
  auto count = scan_count(pool,
                          "SELECT COUNT(*) FROM assets INDEXED BY idx_assets_ocr_waiting WHERE ocr_status = " +
                              scan_status::sql(scan_status::kPending) +
                              " AND " + std::string(kEligible) +
                              scan_since_filter(since, 1),
                          since);
  if (!count) return make_unexpected(ScanIndexError::database(std::move(count.error())));
  return *count;
}

Result<std::vector<OcrCandidate>, ScanIndexError> ocr_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since) {
  auto batch = scan_candidates<OcrCandidate>(pool,
                                             "SELECT id, original_path, orientation FROM assets INDEXED BY idx_assets_ocr_waiting\n          "
                                             "WHERE ocr_status = " + scan_status::sql(scan_status::kPending) +
                                                 " AND " + std::string(kEligible) +
                                                 scan_since_filter(since, 2) +
                                                 "\n          ORDER BY imported_at ASC\n          LIMIT ?1",
                                             limit, since, candidate_read);
  if (!batch) return make_unexpected(ScanIndexError::of_candidate(std::move(batch.error())));
  return std::move(*batch);
}

Result<std::uint32_t, ScanIndexError> ocr_scanned_count(const db::Pool& pool) {
  auto count = scan_count(pool,
                          "SELECT COUNT(*) FROM assets WHERE ocr_status = " + scan_status::sql(scan_status::kScanned) +
                              " AND deleted_at IS NULL",
                          std::nullopt);
  if (!count) return make_unexpected(ScanIndexError::database(std::move(count.error())));
  return *count;
}

Result<std::optional<OcrResult>, ScanIndexError> ocr_result_load(const db::Pool& pool, const Uuid& asset_id) {
  using Loaded = std::optional<OcrResult>;
  auto connection = Sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  const std::string id = asset_id.to_string();
  auto size = Sql::prepare_bound(**connection, "SELECT source_w, source_h FROM asset_ocr WHERE asset_id = ?1",
                                 {std::string_view(id)});
  if (!size) return make_unexpected(size.error());
  auto found = Sql::step(*size);
  if (!found) return make_unexpected(found.error());
  if (!*found) return Loaded();
  OcrResult result;
  result.source_w = static_cast<std::uint32_t>(size->column_int64(0));
  result.source_h = static_cast<std::uint32_t>(size->column_int64(1));
  auto lines = Sql::prepare_bound(**connection,
                                  "SELECT line_index, text, confidence, quad_json FROM asset_texts\n          "
                                  "WHERE asset_id = ?1 ORDER BY line_index ASC",
                                  {std::string_view(id)});
  if (!lines) return make_unexpected(lines.error());
  while (true) {
    auto row = Sql::step(*lines);
    if (!row) return make_unexpected(row.error());
    if (!*row) return Loaded(std::move(result));
    const std::optional<Quad> quad = ocr_quad_parse(lines->column_text_view(3));
    if (!quad) return make_unexpected(ScanIndexError(ScanIndexError::Kind::BadQuad, {}, {}, id, lines->column_int64(0)));
    result.lines.push_back(
        OcrLine{lines->column_text(1), *quad, static_cast<float>(lines->column_double(2))});
  }
}

std::string ocr_quad_json(const Quad& quad) {
  std::string text = "[";
  for (std::size_t i = 0; i < quad.size(); ++i) text += (i == 0 ? "" : ",") + float_text(quad[i]);
  return text + "]";
}

std::optional<Quad> ocr_quad_parse(std::string_view text) {
  auto parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array() || parsed.size() != 8) return std::nullopt;
  Quad quad{};
  for (std::size_t i = 0; i < 8; ++i) {
    if (!parsed[i].is_number()) return std::nullopt;
    quad[i] = parsed[i].get<float>();
  }
  return quad;
}

Json ocr_result_to_json(const OcrResult& result) {
  Json lines = Json::array();
  for (const OcrLine& line : result.lines) {
    Json quad = Json::array();
    for (float value : line.quad) quad.push_back(shortest_double(value));
    Json entry = Json::object();
    entry["quad"] = std::move(quad);
    entry["text"] = line.text;
    entry["confidence"] = shortest_double(line.confidence);
    lines.push_back(std::move(entry));
  }
  Json out = Json::object();
  out["source_w"] = result.source_w;
  out["source_h"] = result.source_h;
  out["lines"] = std::move(lines);
  return out;
}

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
    return scan_status_set(connection, kOcrStatus, asset_id, OcrStatus::Scanned);
  });
}

}  // namespace quillory
