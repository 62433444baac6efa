#pragma once
// Finding the EXIF block (a TIFF structure) inside a photo's bytes: a bare TIFF file, a JPEG's
// EXIF application segment, a PNG's "eXIf" chunk, a HEIF-family file's "Exif" item or a WebP's
// "EXIF" chunk. Any other container gives none.
#include <optional>

#include "core/base/byte_window.h"

namespace quillory::exif {

std::optional<ByteWindow> exif_locate_block(const ByteWindow& file);

}  // namespace quillory::exif
