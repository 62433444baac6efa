#pragma once
// The album commands: lifecycle (create, rename, delete, reorder), membership (add, remove,
// move, cover), the album list, details and pages, and smart albums' pages and counts. Each takes the current library once and
// runs its catalogue work on the blocking pool.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> albums_list(CommandCall call);
asio::awaitable<CommandOutcome> albums_meta(CommandCall call);
asio::awaitable<CommandOutcome> albums_assets_page(CommandCall call);
asio::awaitable<CommandOutcome> albums_create_manual(CommandCall call);
asio::awaitable<CommandOutcome> albums_create_smart(CommandCall call);
asio::awaitable<CommandOutcome> albums_smart_page(CommandCall call);
asio::awaitable<CommandOutcome> albums_smart_count(CommandCall call);
asio::awaitable<CommandOutcome> albums_rename(CommandCall call);
asio::awaitable<CommandOutcome> albums_delete(CommandCall call);
asio::awaitable<CommandOutcome> albums_set_sort_order(CommandCall call);
asio::awaitable<CommandOutcome> albums_add_assets(CommandCall call);
asio::awaitable<CommandOutcome> albums_remove_assets(CommandCall call);
asio::awaitable<CommandOutcome> albums_set_position(CommandCall call);
asio::awaitable<CommandOutcome> albums_set_cover(CommandCall call);

}  // namespace quillory
