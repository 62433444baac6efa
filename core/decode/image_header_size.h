#pragma once
// The picture size a file's image header states, read from the head of the file without decoding.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/decode/decoded_rows.h"

namespace quillory {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Width and height as the header of a JPEG, PNG, GIF, BMP, ICO, TIFF or WebP file states them
// (the format is recognised from the first bytes; camera RAW files, named so, are left out, since
// their TIFF structure describes a preview). None for anything else or an unreadable file.
// Blocking. The file is one below `folder`, reached through no link (a FIFO is not waited on).
std::optional<PictureSize> image_header_size(const std::filesystem::path& folder, const std::filesystem::path& file);
// The same for a file opened already; `name` is its path, for the RAW extensions.
std::optional<PictureSize> image_header_size(int fd, const std::filesystem::path& name);

// What a whole decode of a file opened already holds besides its RGBA picture, as its header
// states: for a TIFF, a tile or strip of samples as stored (each is read whole) and, of
// floating-point samples, those of a row of tiles (or of the whole picture of strips) as stored,
// converted at once; none for tiles the decode refuses, as it reads none, nor for other files.
// Blocking.
std::uint64_t image_stored_bytes(int fd, const std::filesystem::path& name);

// Whether the header of a PNG or TIFF file opened already says that its fitted decode feeds its
// rows to the resampler as it decodes them (decode_png_fitted, decode_tiff_fitted), and the tiles
// it is stored in (0 x 0 for rows): a PNG that is not interlaced, a TIFF neither in separate
// planes nor of YCbCr samples outside JPEG, nor of tiles taller than kTallestFittedTiles. None for
// any other file. Blocking.
std::optional<StoredTiles> image_rows_stream(int fd, const std::filesystem::path& name);

}  // namespace quillory
