#pragma once
// The edit stack's one canonical JSON text, and the readers of every form a stack may come in.
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/editor/edit_stack.h"

namespace quillory {

struct EditStackJsonError {
  std::string message;  // the reader's message, with the text position when read from text
  std::string display() const { return "edit stack JSON is malformed: " + message; }
};

// Compact, every field in declaration order, floats in their shortest form. Cannot fail.
std::string edit_stack_write_json(const EditStack& stack);

// The canonical text as a parsed value, for carrying a stack inside other JSON.
Json edit_stack_to_content(const EditStack& stack);

// The stack object ({"ops": [...]}) or a one-element array around the list of operations.
// Refuses a number that a 32-bit float cannot hold, so every stored stack reads back.
Result<EditStack, EditStackJsonError> edit_stack_from_json(std::string_view text);
// The same rules on an already parsed value (the message has no position).
Result<EditStack, EditStackJsonError> edit_stack_from_content(const Json& value);

}  // namespace quillory
