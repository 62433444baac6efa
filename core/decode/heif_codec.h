#pragma once
// HEIC and AVIF decoding through libheif: the primary image as RGBA, in its stored orientation.
#include <cstdint>
#include <string>
#include <variant>

#include "core/decode/media_decoder.h"

namespace quillory {

// Frames are refused before decoding when an edge is 0 or above this...
inline constexpr std::uint32_t kHeifMaxEdge = 60000;
// ...or when their RGBA buffer would reach 4 GiB.
inline constexpr std::uint64_t kHeifMaxBufferBytes = 4ull * 1024 * 1024 * 1024;

// The text when libheif has no decoder for the file's compression.
inline constexpr const char* kHeifMissingCodecText =
    "no HEIC decoder is installed on this computer; install libheif's HEVC decoder (libde265) "
    "and import again";

struct WicError {
  struct BadSize {
    std::uint32_t width;
    std::uint32_t height;
  };
  struct Message {
    std::string text;
  };
  std::variant<BadSize, Message> value;

  // "HEIC decode produced an invalid {w}x{h} buffer" or "HEIC decode failed: {text}".
  std::string text() const;
};

// The primary image of a HEIF/AVIF file. The file's own transformations (rotation, mirroring,
// crop) are not applied: callers apply the EXIF orientation, which would otherwise turn the
// picture twice.
Result<DecodedImage, WicError> wic_decode(Bytes bytes);

// wic_decode, then reduced to fit max_edge (0: no reduction) with a triangle filter.
Result<DecodedImage, WicError> wic_preview(Bytes bytes, std::uint32_t max_edge);

}  // namespace quillory
