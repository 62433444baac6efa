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

// The photos whose faces a reset removes and that must be analysed again: those analysed with
// or without faces, in the trash too (a photo restored later would otherwise keep a status
// that says its faces are there). A photo that could not be decoded has no face to lose and
// stays so.
inline constexpr std::string_view kFacesResetStatuses = "face_scan_status IN ('scanned', 'processing_failed')";

// Every face and embedding, every person no operation named, and the statuses above back to
// pending: the one reset of the face rescans and of a new faces generation. On the caller's
// transaction.
Status<LibraryError> all_faces_reset(db::Connection& connection);

}  // namespace quillory
