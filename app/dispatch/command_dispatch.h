#pragma once
// The dispatch module (app/dispatch): the command table, reading a call's arguments, the
// handlers' bindings, the call a handler receives and the progress messages it sends. It uses
// the shell's call transport and the commands it binds (app/commands).
//
// Entry point from the shell's transport into the commands. Sync commands run before it
// returns, on the main thread that calls it; the others are spawned on the runtime and answer
// from their task, so any thread may hand them over. Every call is answered exactly once
// through call.peer.
#include <string_view>

#include "app/shell/invoked_call.h"

namespace quillory {

// Returns false when the command name is not known (the call has been answered with an error).
bool command_dispatch(shell::InvokedCall call);

// True for a known command that runs on the runtime: its dispatch needs no main thread.
bool command_main_thread_free(std::string_view command);

}  // namespace quillory
