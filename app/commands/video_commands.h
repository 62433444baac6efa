#pragma once
// Playback of videos in a form the web view can play: library_video_playback_path makes sure
// the asset's playback proxy exists (one build per asset, joined by concurrent requests) and
// answers its path; library_video_playback_cancel stops a running build.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_video_playback_path(CommandCall call);
CommandOutcome library_video_playback_cancel(const CommandCall& call);

}  // namespace quillory
