#include "core/faces/face_scan_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/db/sql.h"
#include "core/db/transaction.h"
#include "core/people/graph/person_graph.h"
#include "core/assets/asset_faces_delete.h"

namespace quillory::faces {

namespace {

FaceError db_error(const db::DbError& error) { return FaceError::database(error.text()); }

template <class T>
Result<T, FaceError> checked(Result<T, db::DbError> result) {
  if (!result) return make_unexpected(db_error(result.error()));
  return std::move(*result);
}

Status<FaceError> checked(const Status<db::DbError>& done) {
  if (!done) return make_unexpected(db_error(done.error()));
  return {};
}

Status<FaceError> execute_sql(db::Connection& connection, std::string_view sql, std::initializer_list<db::SqlParam> params) {
  return checked(db::run(connection, sql, params));
}

Result<std::int64_t, FaceError> count(db::Connection& connection, std::string_view sql) {
  auto statement = checked(connection.prepare(sql));
  if (!statement) return make_unexpected(statement.error());
  auto row = checked(statement->step());
  if (!row) return make_unexpected(row.error());
  return *row ? statement->column_int64(0) : 0;
}

std::uint32_t narrowed(std::int64_t n) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<std::uint8_t> embedding_blob(const std::vector<float>& embedding) {
  std::vector<std::uint8_t> blob;
  blob.reserve(embedding.size() * 4);
  for (float value : embedding) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return blob;
}

std::optional<std::vector<float>> embedding_from_blob(const std::vector<std::uint8_t>& blob) {
  if (blob.size() % 4 != 0 || blob.size() / 4 != kEmbeddingDim) return std::nullopt;
  std::vector<float> values(kEmbeddingDim);
  for (std::size_t i = 0; i < kEmbeddingDim; ++i) {
    std::uint32_t bits = 0;
    for (int b = 3; b >= 0; --b) bits = (bits << 8) | blob[4 * i + static_cast<std::size_t>(b)];
    std::memcpy(&values[i], &bits, 4);
  }
  return values;
}

}  // namespace

Result<std::vector<PendingPhoto>, FaceError> face_pending_batch(db::Connection& connection, std::uint32_t limit) {
  for (;;) {
    auto statement = checked(connection.prepare(
        "SELECT a.id, a.original_hash, a.original_path\n"
        "           FROM assets a\n"
        "          WHERE a.face_scan_status = 'pending'\n"
        "            AND a.deleted_at IS NULL\n"
        "          ORDER BY a.imported_at ASC\n"
        "          LIMIT ?1"));
    if (!statement) return make_unexpected(statement.error());
    if (auto bound = checked(statement->bind_int64(1, limit)); !bound) return make_unexpected(bound.error());
    std::vector<PendingPhoto> photos;
    std::vector<std::string> malformed;
    for (;;) {
      auto row = checked(statement->step());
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
      auto marked = execute_sql(connection, "UPDATE assets SET face_scan_status = ?1 WHERE id = ?2", {kProcessingFailed, id});
      if (!marked) return make_unexpected(marked.error());
    }
  }
}

Status<FaceError> face_scan_status_set(db::Connection& connection, const Uuid& asset, std::string_view status) {
  const std::string id = asset.to_string();
  return execute_sql(connection, "UPDATE assets SET face_scan_status = ?1 WHERE id = ?2", {status, id});
}

Result<bool, FaceError> face_photo_store(db::Connection& connection, const Uuid& asset,
                                         const std::vector<DetectedFace>& faces, std::int64_t created_ms) {
  for (const DetectedFace& face : faces) {
    if (face.embedding.size() != kEmbeddingDim) {
      return make_unexpected(FaceError::face_vec(face_vec_dimension_mismatch(kEmbeddingDim, face.embedding.size())));
    }
  }
  auto transaction = checked(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  const std::string asset_id = asset.to_string();
  // Another computer's faces may have been taken over while this photo was analysed.
  auto pending = checked(connection.prepare("SELECT 1 FROM assets WHERE id = ?1 AND face_scan_status = 'pending'"));
  if (!pending) return make_unexpected(pending.error());
  if (auto bound = checked(pending->bind_text(1, asset_id)); !bound) return make_unexpected(bound.error());
  auto still_pending = checked(pending->step());
  if (!still_pending) return make_unexpected(still_pending.error());
  if (!*still_pending) return false;
  for (const DetectedFace& face : faces) {
    const std::string face_id = face.id.to_string();
    auto statement = checked(connection.prepare(
        "INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality, person_id)\n"
        "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL)"));
    if (!statement) return make_unexpected(statement.error());
    const double values[] = {face.bbox_x, face.bbox_y, face.bbox_w, face.bbox_h, static_cast<double>(face.quality)};
    Status<db::DbError> bound = statement->bind_text(1, face_id);
    if (bound) bound = statement->bind_text(2, asset_id);
    for (int i = 0; bound && i < 5; ++i) bound = statement->bind_double(3 + i, values[i]);
    if (bound) bound = statement->run();
    if (auto done = checked(bound); !done) return make_unexpected(done.error());
    const std::vector<std::uint8_t> blob = embedding_blob(face.embedding);
    auto stored = execute_sql(connection,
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
  if (auto marked = face_scan_status_set(connection, asset, kScanned); !marked) return make_unexpected(marked.error());
  if (auto committed = checked(transaction->commit()); !committed) return make_unexpected(committed.error());
  return true;
}

Result<PendingCounts, FaceError> face_pending_counts(db::Connection& connection) {
  auto pending = count(connection,
                       "SELECT COUNT(*) AS c FROM assets WHERE face_scan_status = 'pending' AND deleted_at IS NULL");
  if (!pending) return make_unexpected(pending.error());
  auto total = count(connection, "SELECT COUNT(*) AS c FROM assets WHERE deleted_at IS NULL");
  if (!total) return make_unexpected(total.error());
  return PendingCounts{narrowed(*pending), narrowed(*total)};
}

Status<FaceError> face_scan_reset(db::Connection& connection) {
  auto transaction = checked(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  if (auto reset = all_faces_reset(connection); !reset) return make_unexpected(FaceError::database(reset.error().message()));
  return checked(transaction->commit());
}

Result<std::vector<ClusterAnchor>, FaceError> face_seed_anchors(db::Connection& connection) {
  auto statement = checked(connection.prepare(
      "SELECT f.id AS face_id, f.person_id AS person_id, fe.embedding AS embedding\n"
      "           FROM faces f\n"
      "           INNER JOIN face_embeddings fe ON fe.face_id = f.id\n"
      "          WHERE f.person_id IS NOT NULL"));
  if (!statement) return make_unexpected(statement.error());
  std::vector<ClusterAnchor> anchors;
  for (;;) {
    auto row = checked(statement->step());
    if (!row) return make_unexpected(row.error());
    if (!*row) return anchors;
    const auto face = Uuid::parse(statement->column_text_view(0));
    const auto person = Uuid::parse(statement->column_text_view(1));
    auto embedding = embedding_from_blob(statement->column_blob(2));
    if (face && person && embedding) anchors.push_back({std::move(*embedding), *person, *face});
  }
}

Result<CatalogueView, FaceError> face_catalogue_view_read(db::Connection& connection) {
  auto graph = person_graph_load(connection);
  if (!graph) return make_unexpected(FaceError::database(graph.error().message()));
  CatalogueView view{std::move(*graph), {}};
  auto statement = checked(connection.prepare("SELECT id, person_id FROM faces WHERE assigned_by_user = 1"));
  if (!statement) return make_unexpected(statement.error());
  for (;;) {
    auto row = checked(statement->step());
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
  auto transaction = checked(db::Transaction::begin(connection));
  if (!transaction) return make_unexpected(transaction.error());
  // Read again inside the transaction: a merge or deletion since the clustering still counts.
  auto graph = person_graph_load(connection);
  if (!graph) return make_unexpected(FaceError::database(graph.error().message()));
  for (const ClusterAssignment& assignment : assignments) {
    const std::string person = assignment.person_id.to_string();
    if (assignment.new_person) {
      auto created = execute_sql(connection,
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
    auto assigned = execute_sql(connection,
                                "UPDATE faces SET assigned_person_id = CASE WHEN ?2 IS ?1 THEN assigned_person_id "
                                "ELSE COALESCE(assigned_person_id, ?1) END, person_id = ?2 "
                                "WHERE id = ?3 AND assigned_by_user = 0",
                                {std::string_view(person), effective, std::string_view(face)});
    if (!assigned) return make_unexpected(assigned.error());
  }
  if (auto committed = checked(transaction->commit()); !committed) return make_unexpected(committed.error());
  return static_cast<std::uint32_t>(std::min<std::size_t>(assignments.size(), std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace quillory::faces
