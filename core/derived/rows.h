#pragma once
// An asset's catalogue rows of one derived kind as an artifact, and back: the export reads them
// into an artifact, an ingest or an adoption writes an artifact's rows and the kind's status
// word. Everything runs on the caller's connection, inside its transaction.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/db/statement.h"
#include "core/derived/artifact.h"
#include "core/library/library_error.h"

namespace quillory {

// A face embedding as the catalogue stores it: each float's bits, little-endian, one after
// another; and back, bytes past the last whole float left out.
std::vector<std::uint8_t> embedding_blob(const std::vector<float>& values);
std::vector<float> embedding_from_blob(std::span<const std::uint8_t> blob);

// Writes the artifact's rows and sets the kind's status column from its outcome. Faces and
// embeddings that exist stay (their person assignment is rewritten); media types only grow.
// `now_ms` stamps the rows it creates.
Status<LibraryError> rows_replace_from_artifact(db::Connection& connection, const Uuid& asset_id,
                                                const Artifact& artifact, std::int64_t now_ms);

// The asset's recognised text and its text in the search index.
Status<LibraryError> rows_replace_ocr(db::Connection& connection, const Uuid& asset_id, std::uint32_t source_w,
                                      std::uint32_t source_h, std::int64_t scanned_at_ms,
                                      const std::vector<ArtifactOcrLine>& lines);
// The asset's scene tags and its tag text in the search index (stored as given).
Status<LibraryError> rows_replace_tags(db::Connection& connection, const Uuid& asset_id,
                                       const std::vector<ArtifactTag>& tags, const std::string& search_text);

// Deletes the asset's rows of the kind; for faces also the people left without faces that no
// operation ever touched. The status column stays.
Status<LibraryError> rows_clear_kind(db::Connection& connection, DerivedKind kind, const Uuid& asset_id);

// The asset's rows of the kind, carrying `outcome` (media types carry none).
Result<Artifact, LibraryError> artifact_from_rows(db::Connection& connection, DerivedKind kind, const Uuid& asset_id,
                                                  ArtifactOutcome outcome);

// One row of f.id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, f.quality, the face's person,
// f.assigned_by_user, e.embedding.
Result<ArtifactFace, LibraryError> artifact_face_from_row(const db::Statement& row);

}  // namespace quillory
