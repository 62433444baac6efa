#pragma once
// An asset's edit stack as the catalogue holds it: loaded from its `edits` row and recorded
// through the op log, which writes or deletes the row and journals the change in one
// transaction, so other computers replay it. A stack without operations is no stack.
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/editor/edit_stack.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// The failure of the stack operations: the catalogue's, or a stored stack that does not read.
struct EditStackError {
  std::optional<LibraryError> library;  // none: the stored stack is malformed
  std::string malformed;                // the reader's display text
  std::string message() const;
};

// None when the asset has no edit stack (or no asset has the id).
Result<std::optional<EditStack>, EditStackError> edit_stack_load(const Library& library, const Uuid& asset_id);
// An id without an asset changes and journals nothing.
Status<EditStackError> edit_stack_save(const Library& library, const Uuid& asset_id, const EditStack& stack);

}  // namespace quillory
