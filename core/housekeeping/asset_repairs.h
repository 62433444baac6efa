#pragma once
// Repairs assets catalogued without a picture size: the size is read from the file's image
// header and stored as the upright picture's size.
#include <filesystem>

#include "core/compute/asio.h"
#include "core/db/pool.h"

namespace quillory {

// Fills width and height of every asset that lacks one; the file reads run on the blocking pool.
// Never fails: the first failure stops the repair and is logged ("asset dimension backfill
// failed"); rows updated before it stay updated.
asio::awaitable<void> dimension_backfill(db::Pool pool, std::filesystem::path root);

// Fills the stored camera and lens texts of the assets that lack them (assets of catalogues made
// before those columns, or whose EXIF row changed since), so camera and lens rules stop reading
// the EXIF JSON of those assets.
// Runs on the blocking pool. Never fails: a failure ends the repair and is logged ("asset camera
// backfill failed"); batches stored before it stay stored.
asio::awaitable<void> camera_text_repair(db::Pool pool);

}  // namespace quillory
