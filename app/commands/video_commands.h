#pragma once
// The video commands: playback paths and proxies, and the thumbnails the interface renders for
// videos itself.
#include <string>
#include <vector>

#include "app/dispatch/command_call.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/share_files.h"

namespace quillory {

// Playback of videos in a form the web view can play: library_video_playback_path makes sure
// the asset's playback proxy exists (one build per asset, joined by concurrent requests) and
// answers its path; library_video_playback_cancel stops a running build.
asio::awaitable<CommandOutcome> library_video_playback_path(CommandCall call);
CommandOutcome library_video_playback_cancel(const CommandCall& call);

// The path by which the interface hands in thumbnails it rendered itself for videos.
asio::awaitable<CommandOutcome> library_assets_missing_video_thumbs(CommandCall call);
asio::awaitable<CommandOutcome> library_asset_set_video_thumbs(CommandCall call);

// The `payload` argument of library_asset_set_video_thumbs: an array of objects with the keys
// size, width, height (0 to 4294967295) and bytes (an array of numbers 0 to 255).
// The items in order, or the reason the first bad one is refused ("element N: ...").
Result<std::vector<VideoThumbPayload>, std::string> video_thumb_payload_read(const Json& payload);

}  // namespace quillory
