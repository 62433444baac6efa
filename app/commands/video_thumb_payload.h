#pragma once
// The `payload` argument of library_asset_set_video_thumbs: an array of objects with the keys
// size, width, height (0 to 4294967295) and bytes (an array of numbers 0 to 255).
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/library/share_files.h"

namespace quillory {

// The items in order, or the reason the first bad one is refused ("element N: ...").
Result<std::vector<VideoThumbPayload>, std::string> video_thumb_payload_read(const Json& payload);

}  // namespace quillory
