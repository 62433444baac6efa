/*
 * Turns catalogue rows about people and their faces into JSON. Each public function hands an SQL
 * text and a row converter to rows_json, which borrows a connection, steps the statement and
 * collects the converted rows in an array. The converters read columns by position, so a select
 * list and the column numbers in its converter must change together. Failures of column reads and
 * of id parsing gather in ColumnReads and RowIds while a row is read, and the converter asks for
 * them once, before it uses a required id.
 */
#include "core/people/catalog/people_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/path_text.h"
#include "core/faces/face_crop_file.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"
#include "core/assets/column_read.h"

namespace quillory {
namespace {

// Refers to the faces row as `f`, so a query that embeds this text must give its faces table that
// alias.
constexpr std::string_view kLargestThumb =
    "FROM thumbs t WHERE t.asset_id = f.asset_id ORDER BY t.size DESC LIMIT 1";

// Scalar subqueries instead of a join keep one result row per face however many thumbnails its
// asset has; an asset without thumbnails gives three NULLs.
std::string thumb_columns() {
  const std::string from(kLargestThumb);
  return "(SELECT t.path " + from + ") AS thumb_path, (SELECT t.width " + from + ") AS thumb_width, (SELECT t.height " +
         from + ") AS thumb_height";
}

// The left joins keep a person without faces in the list, with NULL cover columns and a count of
// 0. person_json depends on this order: 0 id, 1 name, 2 hidden, 3 cover face, 4 its asset, 5 to 8
// the box, 9 the face count, 10 to 12 the thumbnail, 13 the asset hash.
std::string people_list_sql(bool include_hidden) {
  return "WITH cover_face AS (SELECT p.id AS person_id, COALESCE("
         "(SELECT f.id FROM faces f WHERE f.id = p.cover_face_id), "
         "(SELECT f.id FROM faces f WHERE f.person_id = p.id ORDER BY f.id ASC LIMIT 1)) AS face_id FROM people p) "
         "SELECT p.id AS id, p.name AS name, p.hidden AS hidden, cf.face_id AS resolved_face_id, "
         "f.asset_id AS cover_asset_id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, "
         "(SELECT COUNT(*) FROM faces fc WHERE fc.person_id = p.id) AS face_count, " +
         thumb_columns() +
         ", (SELECT a.original_hash FROM assets a WHERE a.id = f.asset_id) AS asset_hash "
         "FROM people p LEFT JOIN cover_face cf ON cf.person_id = p.id LEFT JOIN faces f ON f.id = cf.face_id " +
         (include_hidden ? "WHERE p.retired = 0 " : "WHERE p.retired = 0 AND p.hidden = 0 ") +
         "ORDER BY face_count DESC, p.id ASC";
}

// face_json depends on this order: 0 face id, 1 asset id, 2 to 5 the box, 6 quality, 7 to 9 the
// thumbnail, 10 capture time, 11 the asset hash.
std::string person_faces_sql() {
  return "SELECT f.id, f.asset_id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, f.quality, " + thumb_columns() +
         ", (SELECT a.capture_time FROM assets a WHERE a.id = f.asset_id) AS taken_at, "
         "(SELECT a.original_hash FROM assets a WHERE a.id = f.asset_id) AS asset_hash "
         "FROM faces f WHERE f.person_id = ?1 ORDER BY f.id ASC";
}

// The row's id columns, parsed; a NULL id reads as the empty text, which is no UUID.
class RowIds {
 public:
  // Keeps a reference to the row, so it must not outlive the statement being stepped.
  explicit RowIds(const db::Statement& row) : row_(row) {}
  std::optional<Uuid> required(ColumnReads& reads, int column) {
    std::optional<std::string> text = reads.get(column, read_optional_text);
    // Once a read or an id has failed, later ids are not parsed, which keeps the first id error
    // from being overwritten.
    if (reads.failure() || failure_) return std::nullopt;
    auto id = stored_uuid_parse(row_.column_name(column), text.value_or(""));
    if (!id) failure_ = id.error();
    return id ? std::optional<Uuid>(*id) : std::nullopt;
  }
  std::optional<Uuid> optional(ColumnReads& reads, int column) {
    // NULL is tested first because required() would report it as a malformed id; a person without
    // a cover is a normal row.
    if (row_.column_type(column) == db::ColumnType::Null) return std::nullopt;
    return required(reads, column);
  }
  // The first failure of the reads or of the ids.
  std::optional<LibraryError> failure(const ColumnReads& reads) const {
    return reads.failure() ? reads.failure() : failure_;
  }

 private:
  const db::Statement& row_;
  std::optional<LibraryError> failure_;
};

// A value that is not a blob counts as no hash and does not fail the row; the crop path then
// becomes null.
std::optional<ContentHash> stored_hash(const db::Statement& row, int column) {
  if (row.column_type(column) != db::ColumnType::Blob) return std::nullopt;
  return ContentHash::from_bytes(row.column_blob(column));
}

Json number_or_null(const std::optional<double>& value) {
  // JSON has no way to write NaN or infinity, so these become null like an absent value.
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

Json id_or_null(const std::optional<Uuid>& id) { return id ? Json(id->to_string()) : Json(nullptr); }

// A stored size that does not fit 32 unsigned bits is given as null and does not fail the row.
Json dimension(const std::optional<std::int64_t>& value) {
  std::optional<std::uint32_t> fitted = fit_u32(value);
  return fitted ? Json(*fitted) : Json(nullptr);
}

// The members start as JSON null, so an asset without a thumbnail still yields its three fields.
struct Thumb {
  Json path = nullptr;
  Json width = nullptr;
  Json height = nullptr;
};

// The largest thumbnail: path, width and height from `first` on.
Thumb read_thumb(ColumnReads& reads, int first, const std::filesystem::path& root) {
  Thumb thumb;
  if (std::optional<std::string> path = reads.get(first, read_optional_text)) {
    thumb.path = path_text(library_path_resolve(root, *path));
  }
  // The three columns must be adjacent: person_json passes 10, so the width comes from 11 and the
  // height from 12.
  thumb.width = dimension(reads.get(first + 1, read_optional_int));
  thumb.height = dimension(reads.get(first + 2, read_optional_int));
  return thumb;
}

// The four box values from `first` on; `whole`: null unless all four are stored.
Json read_box(ColumnReads& reads, int first, bool whole) {
  // With the stored values 0.1, NULL, 0.3 and 0.4, `whole` gives null, while without it the array
  // keeps its four places as [0.1, null, 0.3, 0.4]. Completeness looks at whether a value is
  // stored, so an infinite one becomes null inside the array without making the whole box null.
  Json box = Json::array();
  bool complete = true;
  for (int column = first; column < first + 4; ++column) {
    const std::optional<double> value = reads.get(column, read_optional_real);
    complete = complete && value.has_value();
    box.push_back(number_or_null(value));
  }
  return whole && !complete ? Json(nullptr) : box;
}

Json crop_path(const std::filesystem::path& root, const std::optional<ContentHash>& hash, const Uuid& face) {
  if (!hash) return nullptr;
  std::optional<std::string> path = face_crop_path_if_exists(root, *hash, face);
  return path ? Json(*path) : Json(nullptr);
}

Json json_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Runs the query and gives an array with one element per row, empty when nothing matches. A failed
// step or conversion returns its error and drops the rows gathered so far, so a caller never gets
// a partial list. `to_json` sees the statement on its current row and must copy what it keeps
// before the next step.
template <class RowToJson>
Result<Json, LibraryError> rows_json(const db::Pool& pool, const std::string& sql,
                                     std::initializer_list<library_sql::SqlParam> params, RowToJson to_json) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare_bound(**connection, sql, params);
  if (!statement) return make_unexpected(statement.error());
  Json rows = Json::array();
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return rows;
    auto row = to_json(*statement);
    if (!row) return make_unexpected(row.error());
    rows.push_back(std::move(*row));
  }
}

Result<Json, LibraryError> person_json(const db::Statement& row, const std::filesystem::path& root) {
  ColumnReads reads(row);
  RowIds ids(row);
  const std::optional<Uuid> id = ids.required(reads, 0);
  const std::optional<std::string> name = reads.get(1, read_optional_text);
  const bool hidden = reads.get(2, read_flag);
  const std::optional<Uuid> face = ids.optional(reads, 3);
  const std::optional<Uuid> asset = ids.optional(reads, 4);
  // A person without a cover face has four NULL box columns; `whole` turns them into a single
  // null.
  Json box = read_box(reads, 5, true);
  const std::int64_t count = reads.get(9, read_optional_int).value_or(0);
  Thumb thumb = read_thumb(reads, 10, root);
  // Must come before `id` is dereferenced below: the optional is empty when the read or the parse
  // failed.
  if (auto failed = ids.failure(reads)) return make_unexpected(*failed);
  // The count is clamped to the unsigned 32-bit range: 5,000,000,000 would be given as
  // 4,294,967,295. The crop path needs a cover face, since the crop is looked up by asset hash and
  // face id together.
  return Json{{"id", id->to_string()},
              {"name", json_text(name)},
              {"face_count", fit_u32(std::max<std::int64_t>(count, 0)).value_or(std::numeric_limits<std::uint32_t>::max())},
              {"hidden", hidden},
              {"cover_face_id", id_or_null(face)},
              {"cover_asset_id", id_or_null(asset)},
              {"cover_crop_path", face ? crop_path(root, stored_hash(row, 13), *face) : Json(nullptr)},
              {"cover_thumb_path", thumb.path},
              {"cover_thumb_width", thumb.width},
              {"cover_thumb_height", thumb.height},
              {"cover_bbox", std::move(box)}};
}

Result<Json, LibraryError> face_json(const db::Statement& row, const std::filesystem::path& root) {
  ColumnReads reads(row);
  RowIds ids(row);
  const std::optional<Uuid> id = ids.required(reads, 0);
  // The asset is required here, so a face row with a NULL asset id fails the whole list; for a
  // cover in person_json the same NULL is accepted.
  const std::optional<Uuid> asset = ids.required(reads, 1);
  Json box = read_box(reads, 2, false);
  const std::optional<double> quality = reads.get(6, read_optional_real);
  Thumb thumb = read_thumb(reads, 7, root);
  const std::optional<std::int64_t> taken = reads.get(10, read_optional_int);
  // Both ids are dereferenced below, so a failure has to leave here.
  if (auto failed = ids.failure(reads)) return make_unexpected(*failed);
  return Json{{"id", id->to_string()},
              {"asset_id", asset->to_string()},
              {"bbox", std::move(box)},
              {"quality", number_or_null(quality)},
              {"crop_path", crop_path(root, stored_hash(row, 11), *id)},
              {"thumb_path", thumb.path},
              {"thumb_width", thumb.width},
              {"thumb_height", thumb.height},
              {"taken_at_unix_ms", taken ? Json(*taken) : Json(nullptr)}};
}

}  // namespace

Result<Json, LibraryError> people_list_json(const db::Pool& pool, const std::filesystem::path& root,
                                            bool include_hidden) {
  // Capturing `root` by reference is enough because rows_json calls the converter only before it
  // returns.
  return rows_json(pool, people_list_sql(include_hidden), {},
                   [&](const db::Statement& row) { return person_json(row, root); });
}

Result<Json, LibraryError> person_record_json(const db::Pool& pool, const Uuid& person) {
  // The bound parameter is a view, so the text needs a named string that lives through the whole
  // call.
  const std::string id = person.to_string();
  auto rows = rows_json(pool,
                        "SELECT id, name, cover_face_id, hidden, created_at, updated_at FROM people "
                        "WHERE id = ?1 AND retired = 0 LIMIT 1",
                        {std::string_view(id)}, [](const db::Statement& row) -> Result<Json, LibraryError> {
                          ColumnReads reads(row);
                          RowIds ids(row);
                          const std::optional<Uuid> found = ids.required(reads, 0);
                          const std::optional<std::string> name = reads.get(1, read_optional_text);
                          // This is the stored cover id, given without looking whether that face
                          // still exists and without the fallback people_list_json applies.
                          const std::optional<Uuid> cover = ids.optional(reads, 2);
                          const bool hidden = reads.get(3, read_flag);
                          // A NULL time is given as 0, not as null.
                          const std::int64_t created = reads.get(4, read_optional_int).value_or(0);
                          const std::int64_t updated = reads.get(5, read_optional_int).value_or(0);
                          if (auto failed = ids.failure(reads)) return make_unexpected(*failed);
                          return Json{{"id", found->to_string()},
                                      {"name", json_text(name)},
                                      {"cover_face_id", id_or_null(cover)},
                                      {"hidden", hidden},
                                      {"created_at_unix_ms", created},
                                      {"updated_at_unix_ms", updated}};
                        });
  if (!rows) return make_unexpected(rows.error());
  // The id filter and LIMIT 1 leave at most one row; an unknown or retired person leaves none and
  // is answered with null, which is not an error.
  return rows->empty() ? Json(nullptr) : std::move(rows->front());
}

// The person's own row is not consulted, so an unknown id gives an empty array.
Result<Json, LibraryError> person_faces_json(const db::Pool& pool, const std::filesystem::path& root,
                                             const Uuid& person) {
  const std::string id = person.to_string();
  return rows_json(pool, person_faces_sql(), {std::string_view(id)},
                   [&](const db::Statement& row) { return face_json(row, root); });
}

}  // namespace quillory
