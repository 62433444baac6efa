#pragma once
// A video's thumbnail and frame facts through ffmpeg. Without ffmpeg or a frame the video is
// catalogued all the same, with warnings; a frame that cannot be made into the thumbnail or
// written fails the video, as it fails a photo.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/compute/asio.h"
#include "core/compute/oneshot.h"
#include "core/import/thumb_row.h"
#include "core/video/video_frame.h"
#include "core/video/video_input.h"

namespace quillory {

struct VideoStageResult {
  std::optional<VideoFrame> frame;
  std::vector<ThumbRow> thumbs;
  // Why ffmpeg, when found, gave no frame.
  std::optional<std::string> frame_error;
  // Why the frame gave no thumbnail ("thumbs failed: ", "thumb write failed: ").
  std::optional<std::string> thumb_error;
};

// ffmpeg reads the video as the import opened it (the source, never a path into the library);
// failures name that source. The frame needs no hash, so it is made while the whole file is
// hashed and looked up; the thumbnail is written once `hash` brings the video's hash, and not at
// all when the channel closes without one (the import did not go on).
asio::awaitable<VideoStageResult> import_video_stage(VideoInput video, OneshotReceiver<ContentHash> hash,
                                                     std::filesystem::path library_root, std::int64_t imported_at);

}  // namespace quillory
