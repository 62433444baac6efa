#pragma once
// Thumbnails of videos that the user interface rendered itself: the live videos that have none,
// and storing the images it sends as the video's thumbnail files and rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/assets/thumb_records.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/assets/thumb_records.h"
#include "core/library/share_files.h"
#include "core/library/share_files.h"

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
// video_thumbs_fault); nothing is written when it fails. Blocking.
Result<std::vector<ThumbRecord>, LibraryError> video_thumbs_store(const Library& library, const Uuid& id,
                                                                  const std::vector<VideoThumbPayload>& payload);

// What a thumbnail the interface rendered for a video must be before it is stored: a WebP that
// decodes, of the stated width and height, no longer on its long edge than its size class, and
// within the size classes and file sizes a thumbnail can have.
// The largest size class (long edge in pixels) a video thumbnail may have.
inline constexpr std::uint32_t kVideoThumbMaxEdge = 2048;
// The most bytes one encoded thumbnail may hold.
inline constexpr std::size_t kVideoThumbMaxBytes = std::size_t{8} << 20;
// The most thumbnails one call may hand in.
inline constexpr std::size_t kVideoThumbMaxItems = 8;

// Why the payload cannot be stored, or nothing when every item passes.
std::optional<std::string> video_thumbs_fault(std::span<const VideoThumbPayload> payload);

}  // namespace quillory
