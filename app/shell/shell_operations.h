#pragma once
// The shell's own operations ("<area>:<operation>", such as "app:version") that a page may call
// besides the application's commands, each window only those its capabilities list.
#include <memory>
#include <string_view>

#include "app/shell/invoked_call.h"
#include "app/shell/main_thread.h"

namespace quillory::shell {

bool is_shell_operation(std::string_view name);

// Called on the socket's thread. Refusals and plain values are answered at once; the dialogs
// are shown on `main_thread` and answered when the user has answered them.
void answer_shell_operation(const std::shared_ptr<CallPeer>& peer, std::string_view operation, const Json& args,
                            MainThread& main_thread);

}  // namespace quillory::shell
