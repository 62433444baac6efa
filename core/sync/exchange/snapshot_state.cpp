/*
 * Folds the asset and face field clocks of a building copy into waiting operations in the same
 * database. Each clock is paired with the value its field holds now, written as operation JSON
 * under the clock's own stamp and stored through `snapshot_state_op_put`. Assets are gathered into
 * memory and then converted, while faces are converted row by row. The closing deletes consult
 * `sync_pending`, so they must come after both folds, and the whole fold must run while `assets`,
 * `edits` and `faces` still exist.
 */
#include "core/sync/exchange/snapshot_state.h"

#include <limits>
#include <vector>

#include "core/base/content_hash.h"
#include "core/editor/edit_stack_json.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/entity_key.h"
#include "core/oplog/hlc.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

// Gives one row per clock, not per asset: an asset with clocks for `favorite` and `rating` yields
// two rows with the same four values, and `asset_state_value` later picks the one its `field`
// names.
Result<std::vector<AssetStateRow>, LibraryError> asset_state_rows(db::Connection& copy) {
  auto clocks = library_sql::prepare(copy, "SELECT entity, field, hlc FROM sync_field_clock WHERE entity LIKE 'asset:%'");
  if (!clocks) return make_unexpected(clocks.error());
  // Looked up by the hash blob, so the unique index serves each clock.
  auto asset = library_sql::prepare(copy,
                                    "SELECT a.favorite, a.rating, a.deleted_at, e.stack_json FROM assets a "
                                    "LEFT JOIN edits e ON e.asset_id = a.id WHERE a.original_hash = ?1");
  if (!asset) return make_unexpected(asset.error());
  std::vector<AssetStateRow> rows;
  for (;;) {
    auto row = library_sql::step(*clocks);
    if (!row) return make_unexpected(row.error());
    if (!*row) return rows;
    AssetStateRow state;
    state.entity = clocks->column_text(0);
    state.field = clocks->column_text(1);
    state.hlc = clocks->column_text(2);
    const auto hash = ContentHash::from_hex(std::string_view(state.entity).substr(kAssetPrefix.size()));
    if (!hash) continue;
    // The statement is stepped once per clock, and SQLite refuses new bindings on a stepped
    // statement until it is reset.
    asset->reset();
    const library_sql::SqlParam params[] = {std::span<const std::uint8_t>(hash->bytes())};
    if (auto bound = library_sql::bind(*asset, params); !bound) return make_unexpected(bound.error());
    auto found = library_sql::step(*asset);
    if (!found) return make_unexpected(found.error());
    // An asset without a row here has no value to send. An operation already waiting for it is
    // left alone, and then also keeps its clock through the closing delete.
    if (!*found) continue;
    if (asset->column_type(0) != db::ColumnType::Integer) {
      return make_unexpected(LibraryError::database("an asset's favourite is not an integer"));
    }
    state.favorite = asset->column_int64(0);
    if (const auto rating = asset->column_optional_int64(1)) {
      // Checked before the narrowing cast: -1 or 4294967296 ends the fold with an error instead of
      // wrapping to another rating. A null rating skips the check and stays empty.
      if (*rating < 0 || *rating > std::numeric_limits<std::uint32_t>::max()) {
        return make_unexpected(LibraryError::database("an asset's rating is out of range"));
      }
      state.rating = static_cast<std::uint32_t>(*rating);
    }
    state.deleted_at = asset->column_optional_int64(2);
    state.stack_json = asset->column_optional_text(3);
    rows.push_back(std::move(state));
  }
}

std::optional<std::pair<OpField, OpValue>> asset_state_value(const AssetStateRow& row);
Status<LibraryError> snapshot_state_op_put(db::Connection& connection, std::string_view entity, std::string_view hlc,
                                           OpField field, OpValue value);

Status<LibraryError> fold_assets(db::Connection& copy) {
  auto rows = asset_state_rows(copy);
  if (!rows) return make_unexpected(rows.error());
  for (const auto& row : *rows) {
    auto value = asset_state_value(row);
    if (!value) continue;
    if (auto put = snapshot_state_op_put(copy, row.entity, row.hlc, value->first, std::move(value->second)); !put) {
      return put;
    }
  }
  return {};
}

Status<LibraryError> fold_faces(db::Connection& copy) {
  // "face:" has five characters, so `substr` from position 6 yields the bare face id. The assigned
  // person takes precedence over `person_id`, and a clock whose face has no row drops out in the
  // join.
  auto query = library_sql::prepare(copy,
                                    "SELECT c.entity, c.hlc, COALESCE(f.assigned_person_id, f.person_id), "
                                    "f.assigned_by_user FROM sync_field_clock c "
                                    "JOIN faces f ON f.id = substr(c.entity, 6) "
                                    "WHERE c.field = 'face_person' AND c.entity LIKE 'face:%'");
  if (!query) return make_unexpected(query.error());
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    const auto person = query->column_optional_text(2);
    // With neither person set the operation is still written, as an assignment to nobody.
    const FaceAssignment assignment{person ? Uuid::parse(*person) : std::nullopt,
                                    query->column_int64(3) != 0 ? OpSource::User : OpSource::Automatic};
    if (auto put = snapshot_state_op_put(copy, query->column_text(0), query->column_text(1), OpField::FacePerson,
                                         assignment);
        !put) {
      return put;
    }
  }
}


// The field and current value that the row's field clock stands for; none for other fields and
// for an edit stack that does not read (logged).
std::optional<std::pair<OpField, OpValue>> asset_state_value(const AssetStateRow& row) {
  if (row.field == "favorite") return std::pair{OpField::Favorite, OpValue{row.favorite != 0}};
  // A null still yields an operation, with an empty value, so a cleared rating travels like a set
  // one; the deletion time and a missing edit stack are treated alike.
  if (row.field == "rating") {
    return std::pair{OpField::Rating, row.rating ? OpValue{std::uint64_t{*row.rating}} : OpValue{}};
  }
  if (row.field == "deleted_at") {
    return std::pair{OpField::DeletedAt, row.deleted_at ? OpValue{*row.deleted_at} : OpValue{}};
  }
  if (row.field != "edit_stack") return std::nullopt;
  if (!row.stack_json) return std::pair{OpField::EditStack, OpValue{}};
  auto stack = edit_stack_from_json(*row.stack_json);
  if (!stack) {
    log_warn("quillory::sync", "op log: a stored edit stack could not be decoded",
             {{"error", stack.error().display()}, {"entity", row.entity}});
    return std::nullopt;
  }
  return std::pair{OpField::EditStack, OpValue{edit_stack_to_content(*stack)}};
}


// Stores the state operation as waiting; an entity or clock text that does not parse is passed
// over in silence.
Status<LibraryError> snapshot_state_op_put(db::Connection& connection, std::string_view entity, std::string_view hlc,
                                           OpField field, OpValue value) {
  const auto stamp = hlc_parse_sort_key(hlc);
  auto key = entity_key_parse(entity);
  if (!stamp || !key) return {};
  // The stamp is the field's clock, not a new tick, so the receiver weighs the value by when it
  // was set and not by when the snapshot was made.
  auto line = op_to_json(Op{*stamp, std::move(*key), field, std::move(value)});
  if (!line) return make_unexpected(line.error());
  // The field name stored here must equal the clock's `field` text, because the closing delete
  // matches the two to decide which clocks stay.
  return store_pending_put(connection, entity, op_field_name(field), *line);
}

}  // namespace

Status<LibraryError> snapshot_states_fold(db::Connection& copy) {
  if (auto assets = fold_assets(copy); !assets) return assets;
  if (auto faces = fold_faces(copy); !faces) return faces;
  // A clock left without a waiting operation would reach the receiver as a stamp without its
  // value. If an asset has clocks for `favorite` and for a field `asset_state_value` doesn't know,
  // the first stays and the second goes, unless an operation was already waiting for it. Clocks of
  // other entities are untouched, and those of people decide which people remain.
  return library_sql::check(copy.execute(
      "DELETE FROM sync_field_clock WHERE (entity LIKE 'asset:%' OR entity LIKE 'face:%') AND NOT EXISTS "
      "(SELECT 1 FROM sync_pending p WHERE p.entity = sync_field_clock.entity AND p.field = sync_field_clock.field);"
      "DELETE FROM people WHERE NOT EXISTS "
      "(SELECT 1 FROM sync_field_clock c WHERE c.entity = 'person:' || people.id);"));
}

}  // namespace quillory
