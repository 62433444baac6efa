#include "core/faces/face_scan_rows.h"

#include <algorithm>
#include <limits>

#include "core/db/sql.h"
#include "core/db/transaction.h"
#include "core/derived/generation.h"
#include "core/derived/rows.h"
#include "core/people/graph/people_rows.h"
#include "core/people/graph/person_graph.h"
#include "core/people/graph/person_names.h"

namespace quillory::faces {

namespace {

using Sql = db::SqlAs<FaceError>;

// A failure of the catalogue's own helpers (people, search text, reset) as the pass reports it.
FaceError database_failure(const LibraryError& error) { return FaceError::database(error.message()); }

Result<std::int64_t, FaceError> count(db::Connection& connection, std::string_view sql) {
  auto statement = Sql::check(connection.prepare(sql));
  if (!statement) return make_unexpected(statement.error());
  auto row = Sql::check(statement->step());
  if (!row) return make_unexpected(row.error());
  return *row ? statement->column_int64(0) : 0;
}

std::uint32_t narrowed(std::int64_t n) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Only a stored embedding of exactly the model's size is an anchor.
std::optional<std::vector<float>> anchor_embedding(const std::vector<std::uint8_t>& blob) {
  if (blob.size() != kEmbeddingDim * 4) return std::nullopt;
  return embedding_from_blob(blob);
}

}  // namespace

Result<std::vector<PendingPhoto>, FaceError> face_pending_batch(db::Connection& connection, std::uint32_t limit) {
  for (;;) {
    auto statement = Sql::check(connection.prepare(
        "SELECT a.id, a.original_hash, a.original_path\n"
        "           FROM assets a INDEXED BY idx_assets_faces_waiting\n"
        "          WHERE a.face_scan_status = " + scan_status::sql(scan_status::kPending) + "\n"
        "            AND a.deleted_at IS NULL\n"
        "          ORDER BY a.imported_at ASC\n"
        "          LIMIT ?1"));
    if (!statement) return make_unexpected(statement.error());
    if (auto bound = Sql::check(statement->bind_int64(1, limit)); !bound) return make_unexpected(bound.error());
    std::vector<PendingPhoto> photos;
    std::vector<std::string> malformed;
    for (;;) {
      auto row = Sql::check(statement->step());
      if (!row) return make_unexpected(row.error());
      if (!*row) break;
      const std::string id = statement->column_text(0);
      const auto asset = Uuid::parse(id);
      if (!asset) {
        malformed.push_back(id);
        continue;
      }
      PendingPhoto photo{*asset, std::nullopt, statement->column_text(2)};
      photo.content_hash = ContentHash::from_bytes(statement->column_blob(1));
      photos.push_back(std::move(photo));
    }
    if (malformed.empty()) return photos;
    for (const std::string& id : malformed) {
      auto marked = Sql::run(connection, "UPDATE assets SET face_scan_status = ?1 WHERE id = ?2", {scan_status::kProcessingFailed, id});
      if (!marked) return make_unexpected(marked.error());
    }
  }
}

Status<FaceError> face_scan_status_set(db::Connection& connection, const Uuid& asset, std::string_view status) {
  const std::string id = asset.to_string();
  return Sql::run(connection, "UPDATE assets SET face_scan_status = ?1 WHERE id = ?2", {status, id});
}

Result<bool, FaceError> face_photo_store(db::Connection& connection, const Uuid& asset,
                                         const std::vector<DetectedFace>& faces, std::int64_t created_ms) {
  for (const DetectedFace& face : faces) {
    if (face.embedding.size() != kEmbeddingDim) {
      return make_unexpected(FaceError::face_vec(face_vec_dimension_mismatch(kEmbeddingDim, face.embedding.size())));
    }
  }
  auto transaction = Sql::check(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  const std::string asset_id = asset.to_string();
  // Another computer's faces may have been taken over while this photo was analysed.
  auto pending = Sql::check(connection.prepare("SELECT 1 FROM assets WHERE id = ?1 AND face_scan_status = " +
                                            scan_status::sql(scan_status::kPending)));
  if (!pending) return make_unexpected(pending.error());
  if (auto bound = Sql::check(pending->bind_text(1, asset_id)); !bound) return make_unexpected(bound.error());
  auto still_pending = Sql::check(pending->step());
  if (!still_pending) return make_unexpected(still_pending.error());
  if (!*still_pending) return false;
  for (const DetectedFace& face : faces) {
    const std::string face_id = face.id.to_string();
    auto statement = Sql::check(connection.prepare(
        "INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id)\n"
        "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL)"));
    if (!statement) return make_unexpected(statement.error());
    const double values[] = {face.bbox_x, face.bbox_y, face.bbox_w, face.bbox_h, static_cast<double>(face.quality)};
    Status<db::DbError> bound = statement->bind_text(1, face_id);
    if (bound) bound = statement->bind_text(2, asset_id);
    for (int i = 0; bound && i < 5; ++i) bound = statement->bind_double(3 + i, values[i]);
    if (bound) bound = statement->run();
    if (auto done = Sql::check(bound); !done) return make_unexpected(done.error());
    const std::vector<std::uint8_t> blob = embedding_blob(face.embedding);
    auto stored = Sql::run(connection,
                      "INSERT INTO face_embeddings (face_id, embedding, dim, created_at)\n"
                      "         VALUES (?1, ?2, ?3, ?4)\n"
                      "         ON CONFLICT(face_id) DO UPDATE SET\n"
                      "             embedding = excluded.embedding,\n"
                      "             dim = excluded.dim,\n"
                      "             created_at = excluded.created_at",
                      {std::string_view(face_id), std::span<const std::uint8_t>(blob),
                       static_cast<std::int64_t>(kEmbeddingDim), created_ms});
    if (!stored) return make_unexpected(stored.error());
  }
  if (auto marked = face_scan_status_set(connection, asset, scan_status::kScanned); !marked) return make_unexpected(marked.error());
  if (auto committed = Sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return true;
}

Result<PendingCounts, FaceError> face_pending_counts(db::Connection& connection) {
  auto pending = count(connection,
                       "SELECT COUNT(*) AS c FROM assets INDEXED BY idx_assets_faces_waiting WHERE face_scan_status = " +
                           scan_status::sql(scan_status::kPending) +
                           " AND deleted_at IS NULL");
  if (!pending) return make_unexpected(pending.error());
  auto total = count(connection, "SELECT COUNT(*) AS c FROM assets WHERE deleted_at IS NULL");
  if (!total) return make_unexpected(total.error());
  return PendingCounts{narrowed(*pending), narrowed(*total)};
}

Status<FaceError> face_scan_reset(db::Connection& connection) {
  auto transaction = Sql::check(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  if (auto reset = faces_reset(connection); !reset) return make_unexpected(database_failure(reset.error()));
  return Sql::check(transaction->commit());
}

Result<std::vector<ClusterAnchor>, FaceError> face_seed_anchors(db::Connection& connection) {
  auto statement = Sql::check(connection.prepare(
      "SELECT f.id AS face_id, f.person_id AS person_id, fe.embedding AS embedding\n"
      "           FROM faces f\n"
      "           INNER JOIN face_embeddings fe ON fe.face_id = f.id\n"
      "          WHERE f.person_id IS NOT NULL"));
  if (!statement) return make_unexpected(statement.error());
  std::vector<ClusterAnchor> anchors;
  for (;;) {
    auto row = Sql::check(statement->step());
    if (!row) return make_unexpected(row.error());
    if (!*row) return anchors;
    const auto face = Uuid::parse(statement->column_text_view(0));
    const auto person = Uuid::parse(statement->column_text_view(1));
    auto embedding = anchor_embedding(statement->column_blob(2));
    if (face && person && embedding) anchors.push_back({std::move(*embedding), *person, *face});
  }
}

Result<CatalogueView, FaceError> face_catalogue_view_read(db::Connection& connection) {
  auto graph = person_graph_load(connection);
  if (!graph) return make_unexpected(database_failure(graph.error()));
  CatalogueView view{std::move(*graph), {}};
  auto statement = Sql::check(connection.prepare("SELECT id, person_id FROM faces WHERE assigned_by_user = 1"));
  if (!statement) return make_unexpected(statement.error());
  for (;;) {
    auto row = Sql::check(statement->step());
    if (!row) return make_unexpected(row.error());
    if (!*row) return view;
    const auto face = Uuid::parse(statement->column_text_view(0));
    if (!face) continue;
    view.chosen_by_user.emplace(*face, statement->column_is_null(1)
                                           ? std::nullopt
                                           : Uuid::parse(statement->column_text_view(1)));
  }
}

Result<std::uint32_t, FaceError> face_assignments_write(db::Connection& connection,
                                                        const std::vector<ClusterAssignment>& assignments,
                                                        std::int64_t now_ms) {
  auto transaction = Sql::check(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  // Read again inside the transaction: a merge or deletion since the clustering still counts.
  auto graph = person_graph_load(connection);
  if (!graph) return make_unexpected(database_failure(graph.error()));
  std::vector<std::string> touched_assets;
  for (const ClusterAssignment& assignment : assignments) {
    const std::string person = assignment.person_id.to_string();
    if (assignment.new_person) {
      auto created = Sql::run(connection,
                         "INSERT OR IGNORE INTO people (id, name, cover_face_id, hidden, created_at, updated_at)\n"
                         "VALUES (?1, NULL, NULL, 0, ?2, ?2)",
                         {std::string_view(person), now_ms});
      if (!created) return make_unexpected(created.error());
    }
    const std::string face = assignment.face_id.to_string();
    const std::optional<Uuid> live = person_graph_resolve(*graph, assignment.person_id);
    const std::string live_text = live ? live->to_string() : std::string();
    const db::SqlParam effective = live ? db::SqlParam(std::string_view(live_text)) : db::SqlParam(std::monostate{});
    // Where the face stands as the settlement of a merge would leave it, and never over a
    // choice of the user's.
    auto assigned = Sql::run(connection,
                                "UPDATE faces SET assigned_person_id = CASE WHEN ?2 IS ?1 THEN assigned_person_id "
                                "ELSE COALESCE(assigned_person_id, ?1) END, person_id = ?2 "
                                "WHERE id = ?3 AND assigned_by_user = 0",
                                {std::string_view(person), effective, std::string_view(face)});
    if (!assigned) return make_unexpected(assigned.error());
    auto asset = people_texts(connection, "SELECT asset_id FROM faces WHERE id = ?1", {std::string_view(face)});
    if (!asset) return make_unexpected(database_failure(asset.error()));
    touched_assets.insert(touched_assets.end(), asset->begin(), asset->end());
  }
  // The photos' search texts follow the names their faces now count for.
  std::sort(touched_assets.begin(), touched_assets.end());
  touched_assets.erase(std::unique(touched_assets.begin(), touched_assets.end()), touched_assets.end());
  if (auto refreshed = person_names_refresh_fts(connection, touched_assets); !refreshed) {
    return make_unexpected(database_failure(refreshed.error()));
  }
  if (auto committed = Sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return static_cast<std::uint32_t>(std::min<std::size_t>(assignments.size(), std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace quillory::faces
