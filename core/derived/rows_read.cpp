#include <bit>
#include <limits>
#include <string>

#include "core/derived/rows.h"
#include "core/library/library_sql.h"
#include "core/assets/assets.h"

namespace quillory {

namespace {

Result<Uuid, LibraryError> uuid_column(const db::Statement& row, int column, std::string_view what) {
  const std::string text = row.column_text(column);
  auto id = Uuid::parse(text);
  if (!id) return make_unexpected(invalid_data(std::string(what) + " " + text + " is not a UUID"));
  return *id;
}

double real_or_zero(const db::Statement& row, int column) {
  return row.column_is_null(column) ? 0.0 : row.column_double(column);
}

std::uint32_t dimension(std::int64_t stored) {
  if (stored < 0 || stored > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return 0;
  return static_cast<std::uint32_t>(stored);
}

// Steps the statement, handing each row to `take`, until it is done.
template <class Take>
Status<LibraryError> each_row(db::Statement& statement, Take take) {
  for (;;) {
    auto row = library_sql::step(statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    if (auto taken = take(statement); !taken) return taken;
  }
}

Result<Artifact, LibraryError> faces_from_rows(db::Connection& connection, std::string_view asset,
                                               ArtifactOutcome outcome) {
  auto select = library_sql::prepare_bound(
      connection,
      "SELECT f.id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, f.quality, "
      "COALESCE(f.assigned_person_id, f.person_id), f.assigned_by_user, e.embedding "
      "FROM faces f LEFT JOIN face_embeddings e ON e.face_id = f.id WHERE f.asset_id = ?1 ORDER BY f.id",
      {asset});
  if (!select) return make_unexpected(select.error());
  FacesArtifact body{outcome, {}};
  auto read = each_row(*select, [&](const db::Statement& row) -> Status<LibraryError> {
    auto face = artifact_face_from_row(row);
    if (!face) return make_unexpected(face.error());
    body.faces.push_back(std::move(*face));
    return {};
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

Result<Artifact, LibraryError> ocr_from_rows(db::Connection& connection, std::string_view asset,
                                             ArtifactOutcome outcome) {
  OcrArtifact body{outcome, {}, {}};
  auto source = library_sql::prepare_bound(connection, "SELECT source_w, source_h FROM asset_ocr WHERE asset_id = ?1",
                                           {asset});
  if (!source) return make_unexpected(source.error());
  auto found = library_sql::step(*source);
  if (!found) return make_unexpected(found.error());
  if (*found) body.source = {dimension(source->column_int64(0)), dimension(source->column_int64(1))};
  auto lines = library_sql::prepare_bound(
      connection, "SELECT text, confidence, quad_json FROM asset_texts WHERE asset_id = ?1 ORDER BY line_index",
      {asset});
  if (!lines) return make_unexpected(lines.error());
  auto read = each_row(*lines, [&](const db::Statement& row) -> Status<LibraryError> {
    body.lines.push_back({row.column_text(0), row.column_double(1), row.column_text(2)});
    return {};
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

Result<Artifact, LibraryError> tags_from_rows(db::Connection& connection, std::string_view asset,
                                              ArtifactOutcome outcome) {
  TagsArtifact body{outcome, {}, {}, std::nullopt};  // the export names the vectors
  auto tags = library_sql::prepare_bound(
      connection,
      "SELECT label_id, probability FROM asset_tags WHERE asset_id = ?1 ORDER BY probability DESC, label_id", {asset});
  if (!tags) return make_unexpected(tags.error());
  auto read = each_row(*tags, [&](const db::Statement& row) -> Status<LibraryError> {
    body.tags.push_back({row.column_text(0), row.column_double(1)});
    return {};
  });
  if (!read) return make_unexpected(read.error());
  auto text = library_sql::prepare_bound(connection, "SELECT tag_text FROM assets_fts_map WHERE asset_id = ?1", {asset});
  if (!text) return make_unexpected(text.error());
  auto found = library_sql::step(*text);
  if (!found) return make_unexpected(found.error());
  if (*found) body.search_text = text->column_text(0);
  return Artifact(std::move(body));
}

Result<Artifact, LibraryError> media_types_from_rows(db::Connection& connection, std::string_view asset) {
  MediaTypesArtifact body;
  auto types = library_sql::prepare_bound(
      connection, "SELECT media_type FROM asset_media_types WHERE asset_id = ?1 ORDER BY media_type", {asset});
  if (!types) return make_unexpected(types.error());
  auto read = each_row(*types, [&](const db::Statement& row) -> Status<LibraryError> {
    if (auto type = media_type_from_token(row.column_text_view(0))) body.media_types.push_back(*type);
    return {};
  });
  if (!read) return make_unexpected(read.error());
  return Artifact(std::move(body));
}

}  // namespace

std::vector<float> embedding_from_blob(std::span<const std::uint8_t> blob) {
  std::vector<float> values(blob.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b) bits |= std::uint32_t{blob[i * 4 + b]} << (8 * b);
    values[i] = std::bit_cast<float>(bits);
  }
  return values;
}

Result<ArtifactFace, LibraryError> artifact_face_from_row(const db::Statement& row) {
  ArtifactFace face;
  auto id = uuid_column(row, 0, "face id");
  if (!id) return make_unexpected(id.error());
  face.id = *id;
  for (int i = 0; i < 4; ++i) face.bbox[static_cast<std::size_t>(i)] = real_or_zero(row, 1 + i);
  if (!row.column_is_null(5)) face.quality = row.column_double(5);
  if (!row.column_is_null(6)) {
    auto person = uuid_column(row, 6, "person id");
    if (!person) return make_unexpected(person.error());
    face.person_id = *person;
  }
  face.assigned_by_user = row.column_int64(7) != 0;
  face.embedding = embedding_from_blob(row.column_blob(8));
  return face;
}

Result<Artifact, LibraryError> artifact_from_rows(db::Connection& connection, DerivedKind kind, const Uuid& asset_id,
                                                  ArtifactOutcome outcome) {
  const std::string asset = asset_id.to_string();
  switch (kind) {
    case DerivedKind::Faces:
      return faces_from_rows(connection, asset, outcome);
    case DerivedKind::Ocr:
      return ocr_from_rows(connection, asset, outcome);
    case DerivedKind::Tags:
      return tags_from_rows(connection, asset, outcome);
    case DerivedKind::MediaTypes:
      break;
  }
  return media_types_from_rows(connection, asset);
}

}  // namespace quillory
