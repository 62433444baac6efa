#pragma once
// The handler of each command that this build runs. A command of the table that has no
// binding here is on the list of unavailable commands below.
#include <span>
#include <string>
#include <string_view>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_table.h"

namespace quillory {

struct CommandBinding {
  std::string_view name;
  SyncHandler sync = nullptr;    // for the commands whose mode is sync
  AsyncHandler async = nullptr;  // for all others
};

// Null when the command is not available in this build.
const CommandBinding* command_binding(const CommandSpec& spec);

// The commands of the table that this build does not run yet, in one list.
std::span<const std::string_view> unavailable_commands();
bool command_unavailable(std::string_view name);

// "<name> is not available in this build".
std::string unavailable_text(std::string_view name);

}  // namespace quillory
