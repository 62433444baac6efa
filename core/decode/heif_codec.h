#pragma once
// HEIC and AVIF decoding through libheif: the primary image as RGBA, upright by the file's own
// rotation and mirror unless its EXIF orientation turns it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/decode/media_decoder.h"

namespace quillory {

// Frames are refused before decoding when an edge is 0 or above this, or when their RGBA buffer
// would pass the decoding limit of every decoder (kReaderAllocationLimit).
inline constexpr std::uint32_t kHeifMaxEdge = 60000;

// The text when libheif has no decoder for the file's compression.
inline constexpr const char* kHeifMissingCodecText =
    "no HEIC decoder is installed on this computer; install libheif's HEVC decoder (libde265) "
    "and import again";

// Whether the EXIF orientation turns the picture (2 to 8). Apple's files carry both a rotation
// box and the same turn as EXIF orientation; the callers apply the EXIF one, so then the file's
// own must be left out.
bool heif_exif_turns_picture(Bytes bytes);

// The primary image of a HEIF/AVIF file. A file whose EXIF orientation turns the picture (2 to
// 8) is given as stored, for the caller applies that orientation; any other is given with its
// own rotation, mirror and crop applied. So the picture is never turned twice.
// Failures are Failed, their text the reason alone (shown after "decode failed: "): "this kind
// of HEIF ({kind}) is not supported" for a picture coded as this libheif cannot decode, "the
// picture's size {w}x{h} is unusable", or libheif's own.
DecodeResult wic_decode(Bytes bytes);

// wic_decode, then reduced to fit max_edge (0: no reduction) with a triangle filter.
DecodeResult wic_preview(Bytes bytes, std::uint32_t max_edge);

// What decoding the primary picture of a HEIF file (HEIC or AVIF) at its full size holds at its
// peak, by the size its boxes state: libheif's planes, its RGBA picture and the copy handed over,
// or the grid decoder's planes, its RGBA picture and a turned copy. Read from the first
// kHeifHeadBytes of the file opened; none for a file whose boxes are not all among them. Blocking.
inline constexpr std::size_t kHeifHeadBytes = std::size_t{1} << 20;
struct HeifDecodeMemory {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes = 0;
};
std::optional<HeifDecodeMemory> heif_decode_memory(int fd);

// The registry's decoder for HEIC and HEIF photos through libheif.
class HeicDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "HeicDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
};

}  // namespace quillory
