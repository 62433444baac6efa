#pragma once
// Removing an asset's faces: its face rows with their embeddings, and each person that loses its
// last face here and that no operation of the shared log ever named (one that someone named,
// hid, merged or deleted stays). Used where the asset's rows go and where its faces are replaced.
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// On the caller's connection, normally inside its transaction.
Status<LibraryError> asset_faces_delete(db::Connection& connection, const Uuid& asset_id);

}  // namespace quillory
