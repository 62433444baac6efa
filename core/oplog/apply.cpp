/*
 * Writes replicated operations into the catalogue's tables. apply_op_batch takes one operation at
 * a time: it checks the value's shape, does the album and person work that must not depend on
 * arrival order, records the field clock, and hands a winner to apply_op, which picks a function
 * by entity kind. Those functions answer true for done and false for a missing row, and false
 * makes apply_op_batch park the operation. Errors pass straight up, leaving the statements already
 * run to the caller's transaction. The function installed for copy_of is the one piece of state
 * kept between calls.
 */
#include "core/oplog/apply.h"

#include <atomic>
#include <string>

#include "core/editor/edit_stack_json.h"

#include "core/observability/log.h"
#include "core/oplog/album_apply.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"
#include "core/people/graph/person_apply.h"

namespace quillory {
namespace {

using library_sql::SqlParam;

constexpr std::string_view kLogTarget = "quillory::oplog";

// The static sits inside a function so that it is set up on first use, whatever the order in which
// other source files initialise their globals. It is atomic because installing and applying may
// happen on different threads.
std::atomic<CopyFactsWrite>& installed_copy_facts() {
  static std::atomic<CopyFactsWrite> write{nullptr};
  return write;
}

// An original that is not here yet: the operation waits under the original's key, one line per
// copy, and whatever makes the original's row here (its import, or the pass after a pull) carries
// it out then.
Status<LibraryError> apply_copy_of(db::Connection& connection, const Uuid& copy, const Op& op) {
  // Loaded once, so that the null test and the call below use the same function even if another is
  // installed in between.
  const CopyFactsWrite write = installed_copy_facts().load();
  if (write == nullptr) return {};
  // std::get throws when the value holds another type, so the shape must have been checked before
  // this point.
  const ContentHash& original_hash = std::get<ContentHash>(op.value);
  auto original = store_asset_id_by_hash(connection, original_hash);
  if (!original) return make_unexpected(original.error());
  if (*original) return write(connection, **original, copy);
  auto line = op_to_json(op);
  if (!line) return make_unexpected(line.error());
  // The copy's key is part of the field text because the parked line goes under the original's
  // entity: two copies of one original would otherwise share the same entity and field.
  const std::string waiting_field = std::string(op_field_name(op.field)) + " " + entity_key_to_string(op.entity);
  // The caller sees success here, so the batch does not park the operation a second time under the
  // copy's own key.
  return store_pending_put(connection, entity_key_to_string(AssetKey{original_hash}), waiting_field, *line);
}

// Answers true, not false: false would park the operation to wait for a row, and no row would make
// this field fit the entity.
bool field_of_another_entity(const Op& op) {
  log_warn(kLogTarget, "op log: a field of another entity", {{"field", std::string(op_field_name(op.field))}});
  return true;
}

// Masked adjustments and background removal need the second edit format.
Status<LibraryError> apply_edit_stack(db::Connection& connection, const std::string& asset_id, const OpValue& value,
                                      std::int64_t updated_at) {
  // A value that is not JSON leaves the stack empty, which leads to the delete below.
  EditStack stack;
  if (const auto* content = std::get_if<Json>(&value)) {
    auto read = edit_stack_from_content(*content);
    if (!read) return make_unexpected(LibraryError::database("op log: " + read.error().display()));
    stack = std::move(*read);
  }
  // An asset without edits has no row at all, so a null value and a stack without operations end
  // in the same state.
  if (stack.ops.empty()) {
    return library_sql::run(connection, "DELETE FROM edits WHERE asset_id = ?1", {std::string_view(asset_id)});
  }
  const std::string text = edit_stack_write_json(stack);
  // Worked out again on each write, so a stack that loses its last subject mask goes back from
  // version 2 to 1.
  const std::int64_t version = edit_stack_uses_subject_mask(stack) ? 2 : 1;
  return library_sql::run(connection,
                        "INSERT INTO edits (asset_id, version, stack_json, updated_at) VALUES (?1, ?2, ?3, ?4) "
                        "ON CONFLICT (asset_id) DO UPDATE SET version = excluded.version, "
                        "stack_json = excluded.stack_json, updated_at = excluded.updated_at",
                        {std::string_view(asset_id), version, std::string_view(text), updated_at});
}

// A signed number passes unchanged and an unsigned one is clamped to the signed 64-bit range of
// the column. Any other value, null included, becomes the empty parameter, which is how a rating
// or a delete time is cleared.
SqlParam optional_integer(const OpValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  if (const auto* u = std::get_if<std::uint64_t>(&value)) return library_sql::clamp_to_signed(*u);
  return std::monostate{};
}

// A missing value and a JSON null both delete the row, so a setting is never stored as null. No
// row has to exist beforehand, so this does not answer false.
Result<bool, LibraryError> apply_setting(db::Connection& connection, const SettingKey& key, const Op& op) {
  if (op.field != OpField::Setting) return field_of_another_entity(op);
  const auto* value = std::get_if<Json>(&op.value);
  Status<LibraryError> done;
  if (value == nullptr || value->is_null()) {
    done = library_sql::run(connection, "DELETE FROM library_settings WHERE key = ?1", {std::string_view(key.key)});
  } else {
    // Kept in a local because the parameter list holds just a view of the text while the statement
    // runs.
    const std::string text = json_write_compact(*value);
    done = library_sql::run(connection,
                          "INSERT INTO library_settings (key, value_json) VALUES (?1, ?2) "
                          "ON CONFLICT (key) DO UPDATE SET value_json = excluded.value_json",
                          {std::string_view(key.key), std::string_view(text)});
  }
  if (!done) return make_unexpected(done.error());
  return true;
}

// Queues the path and drops a removal of the same path that is not later. With an add at 500, a
// removal stamped 500 or 400 goes and one stamped 501 stays, so a tie favours the file. A path
// already queued keeps its first queue time.
Result<bool, LibraryError> apply_file_added(db::Connection& connection, const Op& op) {
  const auto& path = std::get<std::string>(op.value);
  const std::int64_t wall = library_sql::clamp_to_signed(op.hlc.wall_ms);
  if (auto done = library_sql::run(connection,
                                 "INSERT INTO sync_added_paths (path, queued_ms) VALUES (?1, ?2) "
                                 "ON CONFLICT (path) DO NOTHING",
                                 {std::string_view(path), wall});
      !done) {
    return make_unexpected(done.error());
  }
  auto done = library_sql::run(connection, "DELETE FROM sync_removed_paths WHERE path = ?1 AND removed_ms <= ?2",
                             {std::string_view(path), wall});
  if (!done) return make_unexpected(done.error());
  return true;
}

// Queues the removal unless the same content has a file_added clock newer than this operation. For
// a path already queued the later removal wins: 700 replaces 500, and a 600 arriving afterwards
// changes nothing.
Result<bool, LibraryError> apply_file_removed(db::Connection& connection, const AssetKey& key, const Op& op) {
  const auto& path = std::get<std::string>(op.value);
  const std::string entity = entity_key_to_string(key);
  // The full sort key, not just the wall time, is compared with the stored clock text, so two
  // stamps within one millisecond are still ordered by counter and device.
  const std::string clock = sort_key(op.hlc);
  // An import of the same content seen later than this delete keeps the file.
  auto done = library_sql::run(
      connection,
      "INSERT INTO sync_removed_paths (path, asset_hash, removed_ms) "
      "SELECT ?1, ?2, ?3 WHERE NOT EXISTS (SELECT 1 FROM sync_field_clock "
      "WHERE entity = ?4 AND field = 'file_added' AND hlc > ?5) "
      "ON CONFLICT (path) DO UPDATE SET asset_hash = excluded.asset_hash, removed_ms = excluded.removed_ms "
      "WHERE excluded.removed_ms > sync_removed_paths.removed_ms",
      {std::string_view(path), std::span<const std::uint8_t>(key.hash.bytes()),
       library_sql::clamp_to_signed(op.hlc.wall_ms), std::string_view(entity), std::string_view(clock)});
  if (!done) return make_unexpected(done.error());
  return true;
}

// The two file fields are handled before the lookup because they work on paths and need no asset
// row. For the others a hash without a row gives false, which is no error: the batch parks the
// operation.
Result<bool, LibraryError> apply_asset(db::Connection& connection, const AssetKey& key, const Op& op) {
  if (op.field == OpField::FileAdded) return apply_file_added(connection, op);
  if (op.field == OpField::FileRemoved) return apply_file_removed(connection, key, op);
  auto id = store_asset_id_by_hash(connection, key.hash);
  if (!id) return make_unexpected(id.error());
  if (!*id) return false;
  auto done = apply_asset_op(connection, **id, op);
  if (!done) return make_unexpected(done.error());
  return true;
}

// An album operation makes the row it needs; a field that is not an album field writes nothing
// more.
Result<bool, LibraryError> apply_album(db::Connection& connection, const AlbumKey& key, const Op& op) {
  const std::string id = key.id.to_string();
  // Making the row first lets an album's operations arrive in any order, and none of them has to
  // be parked.
  if (auto ensured = album_row_ensure(connection, id); !ensured) return make_unexpected(ensured.error());
  if (auto written = album_apply_field(connection, id, op.field, op.value); !written) {
    return make_unexpected(written.error());
  }
  return true;
}

// Member operations need neither the album's row nor the asset's.
Result<bool, LibraryError> apply_member(db::Connection& connection, const MemberKey& key, const Op& op) {
  const std::string album = key.album.to_string();
  // Starts as success, so an operation that fits neither branch writes nothing and still counts as
  // done.
  Status<LibraryError> done;
  if (const auto* present = std::get_if<bool>(&op.value); present && op.field == OpField::MemberPresent) {
    // The clock key goes along so that the membership can be compared with the album's newest
    // delete. A position has no such rule and is passed without one.
    done = album_member_set_present(connection, album, key.hash, *present, sort_key(op.hlc));
  } else if (const auto* position = std::get_if<std::string>(&op.value);
             position && op.field == OpField::MemberPosition) {
    done = album_member_set_position(connection, album, key.hash, *position);
  }
  if (!done) return make_unexpected(done.error());
  return true;
}

// The value has its field's shape by now: null or the field's type.
std::optional<PersonChange> person_change_of(const Op& op) {
  // Null becomes a change that holds no id. That differs from the empty result of the default case
  // below, which means that the field does not belong to a person.
  const auto id = [&]() -> std::optional<Uuid> {
    if (const auto* uuid = std::get_if<Uuid>(&op.value)) return *uuid;
    return std::nullopt;
  };
  // Throws on anything but a bool, so it relies on the shape check having run.
  const auto flag = [&] { return std::get<bool>(op.value); };
  switch (op.field) {
    case OpField::PersonName: {
      const auto* name = std::get_if<std::string>(&op.value);
      // Keeps a null name apart from an empty string.
      return person_change::Name{name ? std::optional(*name) : std::nullopt};
    }
    case OpField::PersonHidden:
      return person_change::Hidden{flag()};
    case OpField::PersonCoverFace:
      return person_change::CoverFace{id()};
    case OpField::PersonMergedInto:
      return person_change::MergedInto{id()};
    case OpField::PersonDeleted:
      return person_change::Deleted{flag()};
    default:
      return std::nullopt;
  }
}

Result<bool, LibraryError> apply_person(db::Connection& connection, const PersonKey& key, const Op& op) {
  const std::int64_t wall = library_sql::clamp_to_signed(op.hlc.wall_ms);
  if (auto change = person_change_of(op)) return person_field_apply(connection, key.id, *change, wall);
  return field_of_another_entity(op);
}

Result<bool, LibraryError> apply_face(db::Connection& connection, const FaceKey& key, const Op& op) {
  const auto* assignment = std::get_if<FaceAssignment>(&op.value);
  // The field and the value type are both tested, so the pointer can be used below without another
  // check.
  if (op.field != OpField::FacePerson || assignment == nullptr) return field_of_another_entity(op);
  // The source is reduced to one flag: whether a user made the assignment.
  return face_person_apply(connection, key.id,
                           FaceTarget{assignment->person_id, assignment->source == OpSource::User});
}

// The dispatch on the entity kind.
Result<bool, LibraryError> apply_by_kind(db::Connection& connection, const Op& op) {
  // The kind is the index of the variant's active alternative, so each std::get below matches its
  // case. A new kind needs a case here, or it would fall through to the final true and count as
  // applied with nothing written.
  switch (entity_kind(op.entity)) {
    case EntityKind::Asset:
      return apply_asset(connection, std::get<AssetKey>(op.entity), op);
    case EntityKind::Album:
      return apply_album(connection, std::get<AlbumKey>(op.entity), op);
    case EntityKind::Member:
      return apply_member(connection, std::get<MemberKey>(op.entity), op);
    case EntityKind::Person:
      return apply_person(connection, std::get<PersonKey>(op.entity), op);
    case EntityKind::Face:
      return apply_face(connection, std::get<FaceKey>(op.entity), op);
    case EntityKind::Setting:
      return apply_setting(connection, std::get<SettingKey>(op.entity), op);
    case EntityKind::Derived:
      return true;  // a marker only: the artifacts themselves travel as files
  }
  return true;
}

}  // namespace

// An UPDATE that matches no row still succeeds, so the caller must have found the asset first; a
// missing one would go unnoticed here.
Status<LibraryError> apply_asset_field(db::Connection& connection, const Uuid& asset_id, OpField field,
                                       const OpValue& value, std::int64_t updated_at) {
  const std::string id = asset_id.to_string();
  switch (field) {
    case OpField::Favorite: {
      const auto* favorite = std::get_if<bool>(&value);
      // A null value counts as not favorite.
      const std::int64_t flag = favorite && *favorite ? 1 : 0;
      return library_sql::run(connection, "UPDATE assets SET favorite = ?2 WHERE id = ?1", {std::string_view(id), flag});
    }
    case OpField::Rating:
      return library_sql::run(connection, "UPDATE assets SET rating = ?2 WHERE id = ?1",
                            {std::string_view(id), optional_integer(value)});
    case OpField::DeletedAt:
      return library_sql::run(connection, "UPDATE assets SET deleted_at = ?2 WHERE id = ?1",
                            {std::string_view(id), optional_integer(value)});
    case OpField::EditStack:
      return apply_edit_stack(connection, id, value, updated_at);
    default:
      return {};
  }
}

// copy_of is split off here because it may have to be parked, which needs the whole operation and
// not just its value. For an edit stack the operation's own wall time becomes updated_at, so the
// row keeps the time of the change and not that of its arrival.
Status<LibraryError> apply_asset_op(db::Connection& connection, const Uuid& asset_id, const Op& op) {
  if (op.field == OpField::CopyOf) return apply_copy_of(connection, asset_id, op);
  return apply_asset_field(connection, asset_id, op.field, op.value, library_sql::clamp_to_signed(op.hlc.wall_ms));
}

// The function is shared by the whole process, not bound to a connection; installing null makes
// copy_of write nothing again.
void apply_copy_facts_install(CopyFactsWrite write) { installed_copy_facts().store(write); }

// Neither checks the value's shape, compares clocks nor parks: the caller has done the first two
// and must act on false itself.
Result<bool, LibraryError> apply_op(db::Connection& connection, const Op& op) { return apply_by_kind(connection, op); }

// Without an error, one call adds to exactly one of applied, waiting and skipped. On an error the
// tally is left alone, but rows may already have been written, so the caller has to roll back.
Status<LibraryError> apply_op_batch(db::Connection& connection, const Op& op, ApplyStats& stats) {
  const std::string entity = entity_key_to_string(op.entity);
  const std::string_view field = op_field_name(op.field);
  // Values from other computers are outside input. One of the wrong shape is left out before it
  // touches anything, its field clock included, so every computer ends in the same state
  // whatever order it sees the operations in.
  if (auto problem = op_value_shape_error(op.field, op.value)) {
    log_warn(kLogTarget, "op log: an operation with a malformed value was skipped",
             {{"entity", entity}, {"field", std::string(field)}, {"reason", std::move(*problem)}});
    ++stats.skipped;
    return {};
  }
  // A delete clears the older memberships before, and whatever the outcome of, the clock
  // comparison: one that loses to a newer album_deleted value still takes them out.
  if (const auto* album = std::get_if<AlbumKey>(&op.entity);
      album && op.field == OpField::AlbumDeleted && std::get<bool>(op.value)) {
    const std::string id = album->id.to_string();
    // The row comes first because the clearing key is kept with the album, which may be unknown
    // here until now.
    if (auto ensured = album_row_ensure(connection, id); !ensured) return ensured;
    // Take a delete at 500 that arrives after a newer album_deleted value at 900. It loses the
    // clock comparison below, yet a membership written at 300 is taken out here and one written at
    // 700 stays.
    if (auto cleared = album_clear_members_on_delete(connection, id, sort_key(op.hlc)); !cleared) return cleared;
  }
  // A person's row spans the times of all its operations, those that lose their field included,
  // or its creation time would depend on the order they arrived in.
  if (const auto* person = std::get_if<PersonKey>(&op.entity)) {
    // Has to stand before the clock comparison, since a losing operation returns there.
    if (auto ensured = person_row_ensure(connection, person->id, library_sql::clamp_to_signed(op.hlc.wall_ms));
        !ensured) {
      return ensured;
    }
  }
  // The clock is stored before the value. If a later step fails and the caller kept the
  // transaction, the clock would stand for a value that was never written.
  auto won = store_field_clock_put(connection, entity, field, op.hlc, op_precedence(op));
  if (!won) return make_unexpected(won.error());
  if (!*won) {
    ++stats.skipped;
    return {};
  }
  auto done = apply_op(connection, op);
  if (!done) return make_unexpected(done.error());
  if (*done) {
    ++stats.applied;
    // Counted on top of applied, not instead of it.
    if (std::holds_alternative<DerivedKey>(op.entity)) ++stats.artifact_ops;
  } else {
    // The whole operation is kept as JSON, so its stamp and value are there when it is carried out
    // later. Its field clock stays recorded meanwhile, so an older operation on the same field
    // cannot overtake it.
    auto line = op_to_json(op);
    if (!line) return make_unexpected(line.error());
    if (auto parked = store_pending_put(connection, entity, field, *line); !parked) return parked;
    ++stats.waiting;
  }
  // Reached by carried-out and parked operations; skipped ones have returned above. The flag is
  // only ever raised, so one tally can span many calls.
  if (std::holds_alternative<SettingKey>(op.entity)) stats.settings_changed = true;
  return {};
}

}  // namespace quillory
