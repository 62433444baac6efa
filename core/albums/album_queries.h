#pragma once
// The two reads the membership commands base their operations on, on the caller's connection
// (inside its transaction).
#include <optional>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// A deleted album counts as missing.
Result<bool, LibraryError> album_exists(db::Connection& connection, const Uuid& album_id);

// The asset's content hash when the asset is in this catalogue and a present member of the
// album; none otherwise (no such asset, never a member, or removed).
Result<std::optional<ContentHash>, LibraryError> album_member_present(db::Connection& connection,
                                                                      const Uuid& album_id, const Uuid& asset_id);

}  // namespace quillory
