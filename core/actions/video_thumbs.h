#pragma once
// Thumbnails of videos that the user interface rendered itself: the live videos that have none,
// and storing the images it sends as the video's thumbnail files and rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/library/share_files.h"
#include "core/assets/thumb_records.h"

namespace quillory {

struct Library;

struct MissingVideoThumb {
  Uuid id;
  std::string original_path;  // absolute
  std::optional<std::string> mime_type;
};

// Live videos without any thumbnail row, the most recently imported first. A video whose stored
// path would lead outside the originals is left out: the interface would read that file. Blocking.
Result<std::vector<MissingVideoThumb>, LibraryError> missing_video_thumbs_list(const Library& library);
Json missing_video_thumbs_json(const std::vector<MissingVideoThumb>& videos);

// Stores the payload as the video's thumbnail files and rows unless the video has thumbnails
// already, and answers its thumbnail records. The payload is checked first (see
// video_thumb_check.h); nothing is written when it fails. Blocking.
Result<std::vector<ThumbRecord>, LibraryError> video_thumbs_store(const Library& library, const Uuid& id,
                                                                  const std::vector<VideoThumbPayload>& payload);

}  // namespace quillory
