#include "core/tags/tag_store.h"

#include "core/scan/scan_query.h"

namespace quillory {

namespace {

const std::string kCandidateSource =
    "assets a JOIN thumbs t ON t.asset_id = a.id AND t.size = 512"
    "\nWHERE a.tag_status = 'pending'"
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

std::string_view tag_status_text(TagStatus status) {
  switch (status) {
    case TagStatus::Pending:
      return "pending";
    case TagStatus::Tagged:
      return "tagged";
    case TagStatus::DecodeFailed:
      return "decode_failed";
    case TagStatus::ProcessingFailed:
      return "processing_failed";
  }
  return "pending";
}

std::string TagIndexError::message() const {
  switch (kind) {
    case Kind::Library:
      return library.message();
    case Kind::Database:
      return "database error: " + text;
    case Kind::BadAssetId:
      return "stored asset id is not a UUID: " + text;
    case Kind::Job:
      return "tagging job failed: " + text;
  }
  return text;
}

Status<TagIndexError> tag_status_set(db::Connection& connection, const Uuid& asset_id, TagStatus status) {
  auto written = scan_status_write(connection, "tag_status", tag_status_text(status), asset_id);
  if (!written) return make_unexpected(TagIndexError::database(std::move(written.error())));
  return {};
}

Status<TagIndexError> tag_status_set(const db::Pool& pool, const Uuid& asset_id, TagStatus status) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(TagIndexError::database(connection.error().text()));
  return tag_status_set(**connection, asset_id, status);
}

Result<std::uint32_t, TagIndexError> tag_pending_count(const db::Pool& pool, const std::optional<std::int64_t>& since) {
  auto count = scan_count(pool, "SELECT COUNT(*) FROM " + kCandidateSource + scan_since_filter(since, 1), since);
  if (!count) return make_unexpected(TagIndexError::database(std::move(count.error())));
  return *count;
}

Result<std::vector<TagCandidate>, TagIndexError> tag_pending_batch(const db::Pool& pool, std::uint32_t limit,
                                                                    const std::optional<std::int64_t>& since) {
  auto batch = scan_candidates<TagCandidate>(
      pool, "SELECT a.id, t.path FROM " + kCandidateSource + scan_since_filter(since, 2) + " ORDER BY a.imported_at ASC LIMIT ?1",
      limit, since, candidate_read);
  if (!batch) {
    const CandidateReadError& error = batch.error();
    return make_unexpected(
        TagIndexError{error.bad_id ? TagIndexError::Kind::BadAssetId : TagIndexError::Kind::Database, error.text, {}});
  }
  return std::move(*batch);
}

}  // namespace quillory
