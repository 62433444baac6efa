#pragma once
// The people catalogue module: what the people screens read and the user's edits of people and
// their faces. It uses the catalogue, the op log, the asset reads, the person graph and faces.
//
// What the people screens read: the live people with a cover picture each, one person's stored
// record, and one person's faces. Thumbnail paths are given whenever the catalogue has a row;
// crop paths only when the crop file exists. Nothing here writes.
#include <filesystem>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

// Most faces first, then by id. The cover is the stored cover face while a face with that id
// exists, else the person's face whose id sorts first.
Result<Json, LibraryError> people_list_json(const db::Pool& pool, const std::filesystem::path& root,
                                            bool include_hidden);

// The stored record of a live person, or null.
Result<Json, LibraryError> person_record_json(const db::Pool& pool, const Uuid& person);

// The faces that count for the person now, by face id.
Result<Json, LibraryError> person_faces_json(const db::Pool& pool, const std::filesystem::path& root,
                                             const Uuid& person);

}  // namespace quillory
