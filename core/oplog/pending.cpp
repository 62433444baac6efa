/*
 * Carries out operations parked in sync_pending once the rows they name are here. A pass picks the
 * waiting entities that have a row, takes their lines out of the table, sorts them by clock, drops
 * those overtaken by a newer recorded change and hands the rest to the applier. Lines are deleted
 * before they are applied, so the functions that take a connection need a surrounding transaction:
 * without one, a failure midway would lose what was taken.
 */
#include "core/oplog/pending.h"

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/library/library.h"
#include "core/observability/log.h"
#include "core/oplog/apply.h"
#include "core/oplog/op.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"
#include "core/oplog/oplog.h"

namespace quillory {
namespace {

constexpr std::string_view kLogTarget = "quillory::oplog";
constexpr std::string_view kAssetPrefix = "asset:";

// Every waiting line of the entities, taken out of the table and decoded, oldest clock first.
// A line that does not decode is dropped with a warning.
Result<std::vector<Op>, LibraryError> take_in_clock_order(db::Connection& connection,
                                                          const std::vector<std::string>& entities) {
  std::vector<Op> ops;
  for (const std::string& entity : entities) {
    auto lines = store_pending_take(connection, entity);
    if (!lines) return make_unexpected(lines.error());
    for (const std::string& line : *lines) {
      auto op = op_from_json(line);
      if (!op) {
        log_warn(kLogTarget, "op log: a waiting op could not be decoded", {{"error", std::move(op.error())}});
        continue;
      }
      ops.push_back(std::move(*op));
    }
  }
  // Sorts the lines of the entities together, not entity by entity; equal clocks keep the order in
  // which they were taken.
  std::stable_sort(ops.begin(), ops.end(), [](const Op& a, const Op& b) { return a.hlc < b.hlc; });
  return ops;
}

// False once a newer change of the same entity field has been recorded since the operation
// was parked (a local change made after its row appeared): that change stands.
Result<bool, LibraryError> still_newest(db::Connection& connection, const Op& op) {
  // The clock is looked up by the op's own entity, which for a copy_of op can differ from the key
  // it waited under.
  auto stored = store_field_clock_get(connection, entity_key_to_string(op.entity), op_field_name(op.field));
  if (!stored) return make_unexpected(stored.error());
  if (!*stored) return true;
  const std::uint32_t precedence = op_precedence(op);
  const std::string clock = sort_key(op.hlc);
  // Precedence decides before the clock text. With (1, "b") stored, an op at (0, "z") is stale,
  // while one at (1, "b") passes: a tie counts as newest.
  return std::tie((*stored)->precedence, (*stored)->hlc) <= std::tie(precedence, clock);
}

// A key that does not parse or is no asset key counts as having no row, so its lines stay parked
// instead of failing the pass.
Result<bool, LibraryError> asset_row_exists(db::Connection& connection, std::string_view entity) {
  auto key = entity_key_parse(entity);
  if (!key || !std::holds_alternative<AssetKey>(*key)) return false;
  auto id = store_asset_id_by_hash(connection, std::get<AssetKey>(*key).hash);
  if (!id) return make_unexpected(id.error());
  return id->has_value();
}

struct EntitySlice {
  std::vector<std::string> entities;
  bool more = false;
  // The last key looked at, skipped ones included, so the next slice does not check those again.
  std::string last_entity;
};

// The waiting entities after `after` whose row is here now, in key order: faces by id, assets by
// content hash (through the unique index on the hash).
Result<EntitySlice, LibraryError> entities_with_rows(db::Connection& connection, std::string_view after,
                                                     std::size_t limit) {
  // SQLite counts characters from 1, so substr(entity, 6) drops the first five and compares the
  // rest with the face ids. Asset keys pass unchecked, because their hash has to be parsed before
  // it can be looked up.
  auto query =
      library_sql::prepare_bound(connection,
                                 "SELECT DISTINCT entity FROM sync_pending WHERE entity > ?1 "
                                 "AND ((field = 'face_person' AND substr(entity, 6) IN (SELECT id FROM faces)) "
                                 "OR substr(entity, 1, 6) = 'asset:') ORDER BY entity",
                                 {after});
  if (!query) return make_unexpected(query.error());
  EntitySlice slice;
  auto& entities = slice.entities;
  for (;;) {
    // Tested before the next step, so `more` can be true with nothing left: two matches and a
    // limit of 2 give true, and the following slice comes back empty with false. The limit must be
    // at least 1 for a slice to get anywhere.
    if (entities.size() >= limit) {
      slice.more = true;
      return slice;
    }
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return slice;
    std::string entity = query->column_text(0);
    slice.last_entity = entity;
    if (entity.starts_with(kAssetPrefix)) {
      auto exists = asset_row_exists(connection, entity);
      if (!exists) return make_unexpected(exists.error());
      if (!*exists) continue;
    }
    entities.push_back(std::move(entity));
  }
}

}  // namespace

Result<PendingSlice, LibraryError> apply_pending_slice(db::Connection& connection, std::string_view after,
                                                       std::size_t limit) {
  auto slice = entities_with_rows(connection, after, limit);
  if (!slice) return make_unexpected(slice.error());
  auto ops = take_in_clock_order(connection, slice->entities);
  if (!ops) return make_unexpected(ops.error());
  PendingSlice done{0, slice->more, std::move(slice->last_entity)};
  for (const Op& op : *ops) {
    auto newest = still_newest(connection, op);
    if (!newest) return make_unexpected(newest.error());
    // Its row is already deleted, so skipping the op here drops it; it is not counted.
    if (!*newest) continue;
    auto applied = apply_op(connection, op);
    if (!applied) return make_unexpected(applied.error());
    ++done.carried_out;
  }
  return done;
}

Result<std::uint64_t, LibraryError> apply_pending_in_place(db::Connection& connection) {
  // With the largest possible limit the slice does not stop early, so this one call is the whole
  // pass.
  auto pass = apply_pending_slice(connection, "", std::numeric_limits<std::size_t>::max());
  if (!pass) return make_unexpected(pass.error());
  return pass->carried_out;
}

Result<std::uint64_t, LibraryError> apply_pending_ops(const Library& library) {
  return in_write_transaction(library.pool,
                              [](db::Transaction& transaction) { return apply_pending_in_place(transaction.connection()); });
}

Status<LibraryError> apply_pending_for_asset(db::Connection& connection, const Uuid& asset_id,
                                             const ContentHash& hash) {
  auto ops = take_in_clock_order(connection, {entity_key_to_string(AssetKey{hash})});
  if (!ops) return make_unexpected(ops.error());
  for (const Op& op : *ops) {
    auto newest = still_newest(connection, op);
    if (!newest) return make_unexpected(newest.error());
    if (!*newest) continue;
    // What waits under this asset's key may name another asset: a copy of this original.
    if (op.entity != EntityKey(AssetKey{hash})) {
      if (auto applied = apply_op(connection, op); !applied) return make_unexpected(applied.error());
      continue;
    }
    if (auto written = apply_asset_op(connection, asset_id, op); !written) return written;
  }
  return {};
}

}  // namespace quillory
