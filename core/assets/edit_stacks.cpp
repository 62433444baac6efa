/*
 * Reads an asset's edit stack straight from the edits table, but saves it by recording a field
 * change in the journal, not by writing the table here. Loading has three outcomes: a stack, none,
 * or an error that tells a library failure from malformed JSON.
 */
#include "core/assets/edit_stacks.h"

#include <algorithm>

#include "core/editor/edit_stack_json.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/oplog/journal.h"
#include "core/assets/column_read.h"
#include "core/assets/row_query.h"

namespace quillory {
namespace {

// Setting `library` marks the kind of failure, since message() tests it before the malformed text.
EditStackError library_failure(LibraryError error) { return EditStackError{std::move(error), {}}; }

}  // namespace

std::string EditStackError::message() const {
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
  // An asset without a row has no stored edits, which is a normal answer.
  if (!*row) return std::optional<EditStack>();
  auto text = read_text(*statement, 0);
  if (!text) return make_unexpected(library_failure(text.error()));
  auto stack = edit_stack_from_json(*text);
  if (!stack) return make_unexpected(EditStackError{std::nullopt, stack.error().display()});
  return std::optional<EditStack>(std::move(*stack));
}

Status<EditStackError> edit_stack_save(const Library& library, const Uuid& asset_id, const EditStack& stack) {
  // A stack without operations is recorded as an empty value, not as JSON of an empty list.
  OpValue value = std::monostate{};
  if (!stack.ops.empty()) value = edit_stack_to_content(stack);
  // A clock reading below zero is recorded as 0.
  const AssetFieldChange change{OpField::EditStack, std::move(value), {asset_id},
                                std::max<std::int64_t>(library.clock->now(), 0)};
  auto recorded = journal_record_asset_change(library.pool, journal_clock(library), change);
  if (!recorded) return make_unexpected(library_failure(recorded.error()));
  return {};
}

}  // namespace quillory
