#pragma once
// The scene tag commands: a photo's tags, the tag scan over the library, and what the tags
// feature needs.
#include "app/dispatch/command_call.h"

namespace quillory {

// Scene tags as the page calls it: whether tagging can run and how far it got, an asset's label
// names, the labels present in the library by theme, and the download of the scene model.
asio::awaitable<CommandOutcome> tags_status(CommandCall call);
asio::awaitable<CommandOutcome> tags_for_asset(CommandCall call);
asio::awaitable<CommandOutcome> tags_library_list(CommandCall call);
asio::awaitable<CommandOutcome> tags_models_download(CommandCall call);

// Tagging the library's pending assets, on request of the page.
asio::awaitable<CommandOutcome> tags_scan_run(CommandCall call);

}  // namespace quillory
