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

}  // namespace quillory
