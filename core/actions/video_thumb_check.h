#pragma once
// What a thumbnail the interface rendered for a video must be before it is stored: a WebP that
// decodes, of the stated width and height, no longer on its long edge than its size class, and
// within the size classes and file sizes a thumbnail can have.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/library/share_files.h"

namespace quillory {

// The largest size class (long edge in pixels) a video thumbnail may have.
inline constexpr std::uint32_t kVideoThumbMaxEdge = 2048;
// The most bytes one encoded thumbnail may hold.
inline constexpr std::size_t kVideoThumbMaxBytes = std::size_t{8} << 20;
// The most thumbnails one call may hand in.
inline constexpr std::size_t kVideoThumbMaxItems = 8;

// Why the payload cannot be stored, or nothing when every item passes.
std::optional<std::string> video_thumbs_fault(std::span<const VideoThumbPayload> payload);

}  // namespace quillory
