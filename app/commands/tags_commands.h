#pragma once
// Scene tags as the page calls it: whether tagging can run and how far it got, an asset's label
// names, the labels present in the library by theme, and the download of the scene model.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> tags_status(CommandCall call);
asio::awaitable<CommandOutcome> tags_for_asset(CommandCall call);
asio::awaitable<CommandOutcome> tags_library_list(CommandCall call);
asio::awaitable<CommandOutcome> tags_models_download(CommandCall call);

}  // namespace quillory
