#pragma once
// The person-name text of an asset's full-text entry: the names of the named people its faces
// count for, one per face, joined by single spaces (a person with two faces in the photo is named
// twice). People are named, merged and reassigned by the user and by other computers'
// operations; each such change refreshes the assets it touches. Only assets that already have
// an entry are refreshed: a name never creates one.
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// In face id order, so the same faces always give the same text on every computer.
Result<std::string, LibraryError> person_names_text(db::Connection& connection, const Uuid& asset_id);

// `asset_ids` are texts as `faces.asset_id` stores them; one that is not a UUID fails (Io). Stops
// at the first failure.
Status<LibraryError> person_names_refresh_fts(db::Connection& connection, std::span<const std::string> asset_ids);

// Every asset with a face that has a person, after the people were replaced as a whole.
Status<LibraryError> person_names_refresh_all(db::Connection& connection);

// Every asset with a face that counts for the person, after its name changed.
Status<LibraryError> person_names_refresh_of_person(db::Connection& connection, const Uuid& person_id);

}  // namespace quillory
