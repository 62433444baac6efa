#pragma once
// What an edited copy takes over from its original in the catalogue: the file holds no EXIF, so
// the copy's row gets the original's capture time, position, place and camera, and its full-text
// entry the place's and camera's words, so that it stands beside the original in the timeline, on
// the map, in a search for its town and in the information panel.
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

// In one transaction. A fact the original lacks leaves the copy's own; an original that is gone
// changes nothing.
Status<LibraryError> copy_facts_take(const db::Pool& pool, const Uuid& original, const Uuid& copy);

}  // namespace quillory
