#pragma once
// Repairs assets catalogued without a picture size: the size is read from the file's image
// header and stored as the upright picture's size.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/compute/asio.h"
#include "core/library/db/pool.h"

namespace quillory {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Width and height as the header of a JPEG, PNG, GIF, BMP, ICO, TIFF or WebP file states them
// (the format is recognised from the first bytes; camera RAW files are left out, since their
// TIFF structure describes a preview). None for anything else or an unreadable file. Blocking.
std::optional<PictureSize> image_header_size(const std::filesystem::path& file);

// Fills width and height of every asset that lacks one; the file reads run on the blocking pool.
// Never fails: the first failure stops the repair and is logged ("asset dimension backfill
// failed"); rows updated before it stay updated.
asio::awaitable<void> dimension_backfill(db::Pool pool, std::filesystem::path root);

}  // namespace quillory
