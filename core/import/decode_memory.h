#pragma once
// How many bytes the import of one picture holds while it is read and decoded, guessed before the
// file is read, for the import's bound on the bytes in flight.
#include <cstdint>
#include <optional>

#include "core/decode/image_header_size.h"
#include "core/decode/media_decoder.h"

namespace quillory {

// `file_bytes` held whole, plus the decode's buffers: a JPEG decodes at a reduced scale, other
// formats whose header gives a size at full size with the samples as stored that their header
// says the decode holds beside it (`stored_bytes`, image_stored_bytes's answer), HEIC and AVIF
// (libheif's planes, the RGBA picture and its upright copy) by the size their "ispe" box states
// in `head`; a format with no size to go by counts as kUnknownDecodeBytes.
inline constexpr std::uint64_t kUnknownDecodeBytes = std::uint64_t{64} << 20;
std::uint64_t import_memory_estimate(SourceFormat format, std::uint64_t file_bytes, Bytes head,
                                     std::optional<PictureSize> header_size, std::uint64_t stored_bytes);

// The largest picture size an "ispe" box in `bytes` states (a grid's whole picture, not a tile).
std::optional<PictureSize> heif_declared_size(Bytes bytes);

}  // namespace quillory
