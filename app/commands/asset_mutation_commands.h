#pragma once
// The user's changes to assets: favourite, trash, restore and purge. Each answers null.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_asset_set_favorite(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_soft_delete(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_restore(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_purge(CommandCall call);

}  // namespace quillory
