#pragma once
// Entry point from the shell's transport into the commands. Called on the main thread for every
// call frame; sync commands run before it returns, the others are spawned on the runtime and
// answer from their task. Every call is answered exactly once through call.peer.
#include "app/shell/invoked_call.h"

namespace quillory {

// Returns false when the command name is not known (the call has been answered with an error).
bool command_dispatch(shell::InvokedCall call);

}  // namespace quillory
