#include "core/tags/tag_store.h"

#include "core/derived/rows.h"
#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"
#include "core/tags/builtin_tag_data.h"
#include "core/tags/library_tags.h"

namespace quillory {

namespace {

const std::string kCandidateSource =
    "assets a INDEXED BY idx_assets_tags_waiting JOIN thumbs t ON t.asset_id = a.id AND t.size = 512"
    "\nWHERE a.tag_status = " + scan_status::sql(scan_status::kPending) +
    "\nAND a.kind IN ('photo', 'live_photo', 'video')"
    "\nAND a.deleted_at IS NULL AND a.missing_since IS NULL";

Result<TagCandidate, CandidateReadError> candidate_read(const db::Statement& row) {
  auto id = candidate_id(row, 0);
  if (!id) return make_unexpected(std::move(id.error()));
  auto path = candidate_text(row, 1, "path");
  if (!path) return make_unexpected(std::move(path.error()));
  return TagCandidate{*id, std::move(*path)};
}

}  // namespace

Result<std::uint32_t, ScanIndexError> tag_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since) {
  auto count = scan_count(pool, "SELECT COUNT(*) FROM " + kCandidateSource + scan_since_filter(since, 1), since);
  if (!count) return make_unexpected(ScanIndexError::database(std::move(count.error())));
  return *count;
}

Result<std::vector<TagCandidate>, ScanIndexError> tag_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since) {
  auto batch = scan_candidates<TagCandidate>(
      pool, "SELECT a.id, t.path FROM " + kCandidateSource + scan_since_filter(since, 2) + " ORDER BY a.imported_at ASC LIMIT ?1",
      limit, since, candidate_read);
  if (!batch) return make_unexpected(ScanIndexError::of_candidate(std::move(batch.error())));
  return std::move(*batch);
}

Status<ScanIndexError> tag_result_store(const db::Pool& pool, const Uuid& asset_id, const std::vector<TagScore>& scores) {
  std::vector<ArtifactTag> rows;
  std::vector<std::string> ids;
  for (const TagScore& score : scores) {
    rows.push_back(ArtifactTag{score.label_id, static_cast<double>(score.probability)});
    ids.push_back(score.label_id);
  }
  const std::string search_text = tag_search_text(builtin_vocabulary(), ids);
  return scan_store_in_transaction<ScanIndexError>(pool, [&](db::Connection& connection) -> Status<ScanIndexError> {
    if (auto written = rows_replace_tags(connection, asset_id, rows, search_text); !written) {
      return make_unexpected(ScanIndexError::of_library(written.error()));
    }
    return scan_status_set(connection, kTagStatus, asset_id, TagStatus::Tagged);
  });
}

}  // namespace quillory
