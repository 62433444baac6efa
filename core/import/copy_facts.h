#pragma once
// What an edited copy takes over from its original in the catalogue: the file holds no EXIF, so
// the copy's row gets the original's capture time, position, place and camera, and its full-text
// entry the place's and camera's words, so that it stands beside the original in the timeline, on
// the map, in a search for its town and in the information panel.
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/oplog.h"

namespace quillory {

// In one transaction, journaled as the copy's copy_of, so that another computer that indexes the
// copy takes the same facts from its own row of the original. A fact the original lacks leaves
// the copy's own; an original that is gone changes nothing.
Status<LibraryError> copy_facts_take(const db::Pool& pool, const JournalClock& clock, const Uuid& original,
                                     const Uuid& copy);

// The same on the caller's connection, inside its transaction, journaling nothing.
Status<LibraryError> copy_facts_write(db::Connection& connection, const Uuid& original, const Uuid& copy);

// Lets the op log carry out other computers' copy_of operations; once, at start.
void copy_facts_install();

}  // namespace quillory
