#pragma once
// The user's changes to assets that replicate: favourite, trash time and edit stack. They are
// never written here directly; each goes to the op log, which writes the rows and journals one
// operation per asset in a single transaction, so other computers apply the same change.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/editor/edit_stack.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

Status<LibraryError> asset_set_favorite(const Library& library, const Uuid& asset_id, bool favorite);
// Every asset of one call gets the same trash time: now by the library's clock.
Status<LibraryError> assets_soft_delete(const Library& library, std::span<const Uuid> asset_ids);
Status<LibraryError> assets_restore(const Library& library, std::span<const Uuid> asset_ids);

// An asset's edit stack as the catalogue holds it: loaded from its `edits` row and recorded
// through the op log, which writes or deletes the row and journals the change in one
// transaction, so other computers replay it. A stack without operations is no stack.

// The failure of the stack operations: the catalogue's, or a stored stack that does not read.
struct EditStackError {
  std::optional<LibraryError> library;  // none: the stored stack is malformed
  std::string malformed;                // the reader's display text
  std::string message() const;
};

// None when the asset has no edit stack (or no asset has the id).
Result<std::optional<EditStack>, EditStackError> edit_stack_load(const Library& library, const Uuid& asset_id);
// An id without an asset fails with "asset {id} not found" and changes and journals nothing.
Status<EditStackError> edit_stack_save(const Library& library, const Uuid& asset_id, const EditStack& stack);

}  // namespace quillory
