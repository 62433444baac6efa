#pragma once
// What a face rescan throws away before the pass runs again. The keeping rescan keeps one face
// per live person (its cover when it has one) and every face the user assigned, and the people
// an operation named; the full rescan journals the deletion of every live named person and
// clears every face.
#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library.h"
#include "core/library/library_error.h"

namespace quillory::faces {

// Errors are the database error's text.
Status<std::string> face_rescan_keep_prepare(const db::Pool& pool);

// Journals person_deleted for every live named person in one transaction, then resets.
Status<std::string> face_rescan_full_prepare(const Library& library);

}  // namespace quillory::faces
