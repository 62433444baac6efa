#pragma once
// Commands of the exchange of machine-learning results: who computes them for the library now.
#include "app/dispatch/command_call.h"

namespace quillory {

// {"held_by": the name of another computer that holds a live machine-learning lease, or null}.
asio::awaitable<CommandOutcome> ml_lease_status(CommandCall call);

}  // namespace quillory
