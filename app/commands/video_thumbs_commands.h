#pragma once
// The path by which the interface hands in thumbnails it rendered itself for videos.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_assets_missing_video_thumbs(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_set_video_thumbs(CommandCall call);

}  // namespace quillory
