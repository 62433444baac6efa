#pragma once
// The shell's own operations ("<area>:<operation>", such as "app:version") that a page may call
// besides the application's commands, each window only those its capabilities list.
#include <string_view>

#include "app/shell/invoked_call.h"

namespace quillory::shell {

bool is_shell_operation(std::string_view name);

// Answers at once: the value, or why the window may not or cannot call it.
void answer_shell_operation(CallPeer& peer, std::string_view operation);

}  // namespace quillory::shell
