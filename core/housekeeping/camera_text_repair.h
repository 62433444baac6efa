#pragma once
// Fills the stored camera and lens texts of the assets that lack them (assets of catalogues made
// before those columns, or whose EXIF row changed since), so camera and lens rules stop reading
// the EXIF JSON of those assets.
#include "core/compute/asio.h"
#include "core/db/pool.h"

namespace quillory {

// Runs on the blocking pool. Never fails: a failure ends the repair and is logged ("asset camera
// backfill failed"); batches stored before it stay stored.
asio::awaitable<void> camera_text_repair(db::Pool pool);

}  // namespace quillory
