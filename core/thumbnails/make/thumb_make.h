#pragma once
// The thumbnails' maker module makes, rebuilds and serves the thumbnails of the catalogue's
// pictures (the thumbnail scheme's handler); it uses library, decode and the thumbnails' cache.
//
// The one rule by which a thumbnail is made from a decoded picture: at most 512 pixels on the
// longer edge (never enlarged), Lanczos-3, lossy WebP at quality 85 with its alpha compressed,
// published without ever replacing a thumbnail already there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"

namespace quillory {

inline constexpr std::uint32_t kThumbSize = 512;
inline constexpr float kThumbWebpQuality = 85.0f;

// The picture brought down to `max_edge` on its longer edge; a smaller one is kept as it is.
DecodedImage thumb_resize(DecodedImage image, std::uint32_t max_edge);

// Lossy WebP at quality 85; "WebP encode failed: <reason>" on failure. The picture is let go once
// the encoder has its planes of it, before it encodes.
Result<std::vector<std::uint8_t>, std::string> thumb_webp_encode(DecodedImage image);

// Resize, encode and write to `target` with write_new_file; a thumbnail already there is left
// as it is and counts as written. The failure is the encoder's or the write's text.
Status<std::string> thumb_make_file(DecodedImage image, const std::filesystem::path& target);

}  // namespace quillory
