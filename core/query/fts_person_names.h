#pragma once
// The person-name text of an asset's full-text entry: the names of the named people its faces
// belong to, one per face, joined by single spaces. People are named, merged and reassigned by
// the user and by other computers' operations; each such change refreshes the assets it touches.
// Only assets that already have an entry are refreshed: a name never creates one.
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// In face id order, so the same faces always give the same text.
Result<std::string, LibraryError> fts_person_names_text(db::Connection& connection, const Uuid& asset_id);

// False when the asset has no entry.
Result<bool, LibraryError> fts_refresh_person_names(db::Connection& connection, const Uuid& asset_id);

// Every asset with a face of the person, after its name changed or its faces moved to or from it.
Status<LibraryError> fts_refresh_person_names_of_person(db::Connection& connection, const Uuid& person_id);

}  // namespace quillory
