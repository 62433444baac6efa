#pragma once
// The album and member steps of the applier: the only writers of `albums` and `album_members`.
// An album is never removed (a delete is a tombstone), members are keyed by content hash and
// taken out by a flag, and a delete takes out every membership older than itself in whichever
// order the operations arrive: the album keeps the newest delete's clock key, and a membership
// whose key is not newer stays out. Every statement runs on the caller's connection.
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"

namespace quillory {

// Inserts the album's row as a live manual album (sort order and creation time 0) when it has
// none; an existing row is left as it is.
Status<LibraryError> album_row_ensure(db::Connection& connection, std::string_view album_id);

// Writes one album field; other fields write nothing.
Status<LibraryError> album_apply_field(db::Connection& connection, std::string_view album_id, OpField field,
                                       const OpValue& value);

// Raises the album's clearing key to `clock_key` and takes out the memberships written before it.
Status<LibraryError> album_clear_members_on_delete(db::Connection& connection, std::string_view album_id,
                                                   std::string_view clock_key);

// A membership older than the album's newest delete is stored as removed, with its own key.
Status<LibraryError> album_member_set_present(db::Connection& connection, std::string_view album_id,
                                              const ContentHash& hash, bool present, std::string_view clock_key);

Status<LibraryError> album_member_set_position(db::Connection& connection, std::string_view album_id,
                                               const ContentHash& hash, std::string_view position);

}  // namespace quillory
