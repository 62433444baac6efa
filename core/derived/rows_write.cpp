#include <bit>
#include <string_view>

#include "core/derived/artifact.h"
#include "core/derived/rows.h"
#include "core/text_index/text_index.h"
#include "core/library/library_sql.h"
#include "core/library/scan_status.h"
#include "core/people/graph/person_apply.h"

namespace quillory {

namespace {

using library_sql::SqlParam;

std::string_view status_word(DerivedKind kind, ArtifactOutcome outcome) {
  if (kind == DerivedKind::MediaTypes) return scan_status::kScanned;
  switch (outcome) {
    case ArtifactOutcome::DecodeFailed:
      return scan_status::kDecodeFailed;
    case ArtifactOutcome::ProcessingFailed:
      return scan_status::kProcessingFailed;
    case ArtifactOutcome::Done:
      break;
  }
  return kind == DerivedKind::Tags ? scan_status::kTagged : scan_status::kScanned;
}

Status<LibraryError> replace_face(db::Connection& connection, const std::string& asset, const ArtifactFace& face,
                                  std::int64_t now_ms) {
  const std::string id = face.id.to_string();
  auto insert = library_sql::prepare_bound(
      connection,
      "INSERT OR IGNORE INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h, quality) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {std::string_view(id), std::string_view(asset)});
  if (!insert) return make_unexpected(insert.error());
  for (int i = 0; i < 4; ++i) {
    if (auto bound = library_sql::check(insert->bind_double(3 + i, face.bbox[static_cast<std::size_t>(i)])); !bound) {
      return bound;
    }
  }
  auto quality = face.quality ? insert->bind_double(7, *face.quality) : insert->bind_null(7);
  if (auto bound = library_sql::check(quality); !bound) return bound;
  if (auto done = library_sql::check(insert->run()); !done) return done;

  const auto blob = embedding_blob(face.embedding);
  if (auto done = library_sql::run(connection,
                                   "INSERT OR IGNORE INTO face_embeddings (face_id, embedding, dim, created_at) "
                                   "VALUES (?1, ?2, ?3, ?4)",
                                   {std::string_view(id), std::span<const std::uint8_t>(blob),
                                    static_cast<std::int64_t>(face.embedding.size()), now_ms});
      !done) {
    return done;
  }
  if (!face.person_id) return {};
  const std::string person = face.person_id->to_string();
  if (auto done = library_sql::run(connection,
                                   "INSERT OR IGNORE INTO people (id, created_at, updated_at) VALUES (?1, ?2, ?2)",
                                   {std::string_view(person), now_ms});
      !done) {
    return done;
  }
  auto applied = face_person_apply(connection, face.id, FaceTarget{face.person_id, face.assigned_by_user});
  if (!applied) return make_unexpected(applied.error());
  return {};
}

Status<LibraryError> replace_rows(db::Connection& connection, const Uuid& asset_id, const Artifact& artifact,
                                  std::int64_t now_ms) {
  const std::string asset = asset_id.to_string();
  if (const auto* faces = std::get_if<FacesArtifact>(&artifact)) {
    for (const auto& face : faces->faces) {
      if (auto done = replace_face(connection, asset, face, now_ms); !done) return done;
    }
    return {};
  }
  if (const auto* ocr = std::get_if<OcrArtifact>(&artifact)) {
    if (ocr->outcome != ArtifactOutcome::Done) return {};
    return rows_replace_ocr(connection, asset_id, ocr->source[0], ocr->source[1], now_ms, ocr->lines);
  }
  if (const auto* tags = std::get_if<TagsArtifact>(&artifact)) {
    if (tags->outcome != ArtifactOutcome::Done) return {};
    return rows_replace_tags(connection, asset_id, tags->tags, tags->search_text);
  }
  for (MediaType type : std::get<MediaTypesArtifact>(artifact).media_types) {
    if (auto done = library_sql::run(connection,
                                     "INSERT OR IGNORE INTO asset_media_types (asset_id, media_type) VALUES (?1, ?2)",
                                     {std::string_view(asset), media_type_token(type)});
        !done) {
      return done;
    }
  }
  return {};
}

ArtifactOutcome outcome_of(const Artifact& artifact) {
  return std::visit(
      [](const auto& body) {
        if constexpr (requires { body.outcome; }) {
          return body.outcome;
        } else {
          return ArtifactOutcome::Done;
        }
      },
      artifact);
}

}  // namespace

std::vector<std::uint8_t> embedding_blob(const std::vector<float>& values) {
  std::vector<std::uint8_t> blob;
  blob.reserve(values.size() * 4);
  for (float value : values) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  return blob;
}

Status<LibraryError> rows_replace_from_artifact(db::Connection& connection, const Uuid& asset_id,
                                                const Artifact& artifact, std::int64_t now_ms) {
  if (auto written = replace_rows(connection, asset_id, artifact, now_ms); !written) return written;
  const DerivedKind kind = artifact_kind(artifact);
  const std::string sql = "UPDATE assets SET " + std::string(derived_status_column(kind)) + " = ?1 WHERE id = ?2";
  const std::string asset = asset_id.to_string();
  return library_sql::run(connection, sql, {status_word(kind, outcome_of(artifact)), std::string_view(asset)});
}

Status<LibraryError> rows_replace_ocr(db::Connection& connection, const Uuid& asset_id, std::uint32_t source_w,
                                      std::uint32_t source_h, std::int64_t scanned_at_ms,
                                      const std::vector<ArtifactOcrLine>& lines) {
  const std::string asset = asset_id.to_string();
  if (auto done = library_sql::run(connection,
                                   "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) "
                                   "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (asset_id) DO UPDATE SET "
                                   "source_w = excluded.source_w, source_h = excluded.source_h, "
                                   "scanned_at = excluded.scanned_at",
                                   {std::string_view(asset), std::int64_t{source_w}, std::int64_t{source_h},
                                    scanned_at_ms});
      !done) {
    return done;
  }
  if (auto done = library_sql::run(connection, "DELETE FROM asset_texts WHERE asset_id = ?1", {std::string_view(asset)});
      !done) {
    return done;
  }
  auto insert = library_sql::prepare(
      connection,
      "INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!insert) return make_unexpected(insert.error());
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    insert->reset();
    const SqlParam params[] = {std::string_view(asset), static_cast<std::int64_t>(i), std::string_view(line.text)};
    if (auto bound = library_sql::bind(*insert, params); !bound) return bound;
    if (auto bound = library_sql::check(insert->bind_double(4, line.confidence)); !bound) return bound;
    if (auto bound = library_sql::check(insert->bind_text(5, line.quad_json)); !bound) return bound;
    if (auto done = library_sql::check(insert->run()); !done) return done;
    if (i > 0) text += '\n';
    text += line.text;
  }
  return fts_set_ocr_text(connection, asset_id, text);
}

Status<LibraryError> rows_replace_tags(db::Connection& connection, const Uuid& asset_id,
                                       const std::vector<ArtifactTag>& tags, const std::string& search_text) {
  const std::string asset = asset_id.to_string();
  if (auto done = library_sql::run(connection, "DELETE FROM asset_tags WHERE asset_id = ?1", {std::string_view(asset)});
      !done) {
    return done;
  }
  auto insert =
      library_sql::prepare(connection, "INSERT INTO asset_tags (asset_id, label_id, probability) VALUES (?1, ?2, ?3)");
  if (!insert) return make_unexpected(insert.error());
  for (const auto& tag : tags) {
    insert->reset();
    const SqlParam params[] = {std::string_view(asset), std::string_view(tag.label_id)};
    if (auto bound = library_sql::bind(*insert, params); !bound) return bound;
    if (auto bound = library_sql::check(insert->bind_double(3, tag.probability)); !bound) return bound;
    if (auto done = library_sql::check(insert->run()); !done) return done;
  }
  return fts_set_tag_text(connection, asset_id, search_text);
}

}  // namespace quillory
