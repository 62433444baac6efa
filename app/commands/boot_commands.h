#pragma once
// The five start-up commands of the splash and main pages: boot_watch, boot_report,
// boot_handover, boot_retry and boot_quit. All run on the main thread.
#include <string>

#include "app/boot/boot_state.h"
#include "app/dispatch/command_call.h"

namespace quillory {

CommandOutcome boot_watch(const CommandCall& call);
CommandOutcome boot_report(const CommandCall& call);
CommandOutcome boot_handover(const CommandCall& call);
CommandOutcome boot_retry(const CommandCall& call);
CommandOutcome boot_quit(const CommandCall& call);

// The BootState the command receives as "boot", or the error naming the key and the command.
Result<BootState*, std::string> boot_state_required(const CommandCall& call);

}  // namespace quillory
