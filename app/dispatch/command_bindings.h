#pragma once
// The handler of each command that this build runs. A command of the table that has no
// binding here is listed in unavailable_commands.cpp.
#include <string_view>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_spec.h"

namespace quillory {

struct CommandBinding {
  std::string_view name;
  SyncHandler sync = nullptr;    // for the commands whose mode is sync
  AsyncHandler async = nullptr;  // for all others
};

// Null when the command is not available in this build.
const CommandBinding* command_binding(const CommandSpec& spec);

}  // namespace quillory
