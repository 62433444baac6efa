#pragma once
// Searching the open library: by what the user types, and by scene tags. Both only read.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> albums_search_query(CommandCall call);
asio::awaitable<CommandOutcome> albums_search_tags(CommandCall call);

}  // namespace quillory
