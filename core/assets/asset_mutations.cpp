#include "core/assets/asset_mutations.h"

#include <algorithm>
#include <vector>

#include "core/assets/asset_row.h"
#include "core/assets/column_read.h"
#include "core/editor/edit_stack_json.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"

namespace quillory {
namespace {

std::int64_t library_now(const Library& library) { return std::max<std::int64_t>(library.clock->now(), 0); }

Status<LibraryError> record_change(const Library& library, OpField field, OpValue value,
                                   std::vector<Uuid> asset_ids) {
  AssetFieldChange change{field, std::move(value), std::move(asset_ids), library_now(library)};
  return journal_record_asset_change(library.pool, journal_clock(library), change);
}

Status<LibraryError> assets_set_deleted_at(const Library& library, std::span<const Uuid> asset_ids,
                                           std::optional<std::int64_t> deleted_at_ms);

}  // namespace

Status<LibraryError> asset_set_favorite(const Library& library, const Uuid& asset_id, bool favorite) {
  return record_change(library, OpField::Favorite, favorite, {asset_id});
}

Status<LibraryError> assets_soft_delete(const Library& library, std::span<const Uuid> asset_ids) {
  return assets_set_deleted_at(library, asset_ids, library_now(library));
}

Status<LibraryError> assets_restore(const Library& library, std::span<const Uuid> asset_ids) {
  return assets_set_deleted_at(library, asset_ids, std::nullopt);
}

namespace {

// The writer shared by the two above; none takes the assets out of the trash. An id without an
// asset fails the whole call and nothing changes; an empty list does nothing.
Status<LibraryError> assets_set_deleted_at(const Library& library, std::span<const Uuid> asset_ids,
                                           std::optional<std::int64_t> deleted_at_ms) {
  OpValue value = std::monostate{};
  if (deleted_at_ms) value = *deleted_at_ms;
  return record_change(library, OpField::DeletedAt, std::move(value),
                       std::vector<Uuid>(asset_ids.begin(), asset_ids.end()));
}


EditStackError library_failure(LibraryError error) { return EditStackError{std::move(error), {}}; }

}  // namespace

std::string EditStackError::message() const {
  // An asset that is not there is no failure of the catalogue.
  if (library && library->kind == LibraryErrorKind::AssetNotFound) return library->message();
  if (library) return "library error: " + library->message();
  return "stored edit stack JSON is malformed: " + malformed;
}

Result<std::optional<EditStack>, EditStackError> edit_stack_load(const Library& library, const Uuid& asset_id) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(library_failure(LibraryError(connection.error())));
  const std::string id = asset_id.to_string();
  auto statement = prepare_bound(**connection, "SELECT stack_json FROM edits WHERE asset_id = ?1 LIMIT 1",
                                 {std::string_view(id)});
  if (!statement) return make_unexpected(library_failure(statement.error()));
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(library_failure(row.error()));
  if (!*row) return std::optional<EditStack>();
  auto text = read_text(*statement, 0);
  if (!text) return make_unexpected(library_failure(text.error()));
  auto stack = edit_stack_from_json(*text);
  if (!stack) return make_unexpected(EditStackError{std::nullopt, stack.error().display()});
  return std::optional<EditStack>(std::move(*stack));
}

Status<EditStackError> edit_stack_save(const Library& library, const Uuid& asset_id, const EditStack& stack) {
  OpValue value = std::monostate{};
  if (!stack.ops.empty()) value = edit_stack_to_content(stack);
  const AssetFieldChange change{OpField::EditStack, std::move(value), {asset_id},
                                std::max<std::int64_t>(library.clock->now(), 0)};
  auto recorded = journal_record_asset_change(library.pool, journal_clock(library), change);
  if (!recorded) return make_unexpected(library_failure(recorded.error()));
  return {};
}

}  // namespace quillory
