#pragma once
// Repairs of asset rows catalogued without what later versions store: the picture size, the
// camera and lens texts, the place.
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

// Finds the place of every located asset without one (assets of catalogues made before places
// were found at import) and stores it in the asset row and its full-text entry. A position with
// no place stays without one and is looked at again by the next run. In batches of 500 in id
// order, each one blocking job and one transaction. Never fails: a failure ends the backfill and
// is logged ("asset place backfill failed"); batches stored before it stay stored.
asio::awaitable<void> place_backfill(db::Pool pool);

}  // namespace quillory
