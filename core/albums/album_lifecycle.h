#pragma once
// Creating, renaming, deleting and reordering albums. Nothing here writes the album tables:
// each change is journaled as album operations, in one transaction with the reads it is based
// on, and reaches the tables through the appliers exactly as another computer's change would.
#include <cstdint>
#include <optional>
#include <string>

#include "core/albums/albums.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"

namespace quillory {

struct Library;

// A live album after every album ever made on this catalogue (deleted ones included), with its
// name, sort order, creation time and, for a smart album, its rule. All or nothing.
Result<Album, LibraryError> album_create(const Library& library, const std::string& name,
                                         const std::optional<std::string>& rule_json, std::int64_t created_at_ms);

// One album field, journaled only while the album exists and is live; otherwise a success
// that changes nothing.
Status<LibraryError> album_journal_field(const Library& library, const Uuid& album_id, OpField field, OpValue value);

}  // namespace quillory
