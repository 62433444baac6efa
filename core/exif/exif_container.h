#pragma once
// Finding the EXIF block (a TIFF structure) inside a photo's bytes: a bare TIFF file (camera RAW
// files of TIFF layout among them), a JPEG's EXIF application segment, a PNG's "eXIf" chunk, a
// HEIF-family file's "Exif" item, a WebP's "EXIF" chunk, a JPEG XL container's "Exif" box or the
// JPEG preview of a Fujifilm RAF. Any other container gives none.
#include <optional>

#include "core/base/byte_window.h"

namespace quillory::exif {

std::optional<ByteWindow> exif_locate_block(const ByteWindow& file);

// Whether the bytes are a JPEG XL container, whose codestream records the orientation that holds.
bool is_jxl_container(const ByteWindow& file);

// The payload of a Canon CR3's metadata box (in its movie box), which holds the boxes below and
// the thumbnail (THMB); none when the file is no CR3 or has no such box.
std::optional<ByteWindow> exif_cr3_metadata(const ByteWindow& file);

// A Canon CR3's metadata boxes: the image directory (CMT1), the EXIF directory (CMT2) and the
// GPS directory (CMT4), each a TIFF block of its own.
struct Cr3Blocks {
  ByteWindow image;
  std::optional<ByteWindow> exif;
  std::optional<ByteWindow> gps;
};
std::optional<Cr3Blocks> exif_locate_cr3(const ByteWindow& file);

}  // namespace quillory::exif
