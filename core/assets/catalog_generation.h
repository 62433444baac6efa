#pragma once
// The catalogue's change generations: triggers raise them with every change of the rows that
// cached read answers depend on, so an answer kept with the generation it was read at is current
// exactly while the generation has not moved.
#include <cstdint>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// Moves with the asset and thumbnail rows that the grid's cached answers read.
Result<std::int64_t, LibraryError> catalog_generation(db::Connection& connection);

// Moves with everything a smart rule reads: the asset columns of its conditions, EXIF rows,
// faces and media types.
Result<std::int64_t, LibraryError> rule_generation(db::Connection& connection);

}  // namespace quillory
