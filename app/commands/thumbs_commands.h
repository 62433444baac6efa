#pragma once
// This computer's thumbnail cache of the open library: its state, its capacity, filling it
// ahead of time; and the thumbnail scheme's handler over the current library.
#include <memory>

#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> thumb_storage_status(CommandCall call);
asio::awaitable<CommandOutcome> thumb_storage_set_capacity(CommandCall call);
asio::awaitable<CommandOutcome> thumbs_prefetch(CommandCall call);

// Registers the "quillory-thumb" handler, which serves from the library current at each request.
void thumb_scheme_register(std::shared_ptr<LibraryState> state);

}  // namespace quillory
