#pragma once
// What a manual album holds, in which order, and which of its photos is its cover. Members are
// keyed by content hash and ordered by fractional position keys that end in this computer's
// suffix; every change is journaled as member or album operations in one transaction with the
// reads it is based on, and reaches the tables through the appliers.
#include <cstdint>
#include <span>
#include <string>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// The error of the commands that need the asset to be a present member.
struct AlbumCommandError {
  enum class Kind { Library, NotMember };
  Kind kind = Kind::Library;
  LibraryError library;  // Library only
  Uuid album_id;         // NotMember only
  Uuid asset_id;         // NotMember only

  static AlbumCommandError from(LibraryError error) { return {Kind::Library, std::move(error), {}, {}}; }
  static AlbumCommandError not_member(const Uuid& album_id, const Uuid& asset_id) {
    return {Kind::NotMember, {}, album_id, asset_id};
  }
  // "library error: ..." or "asset <id> is not a member of album <id>"
  std::string message() const;
};

// Appends, in the given order, the assets that are in this catalogue and not yet present
// members; the number added. A missing or deleted album adds nothing. Trashed assets are added
// like any other.
Result<std::uint64_t, LibraryError> album_add_assets(const Library& library, const Uuid& album_id,
                                                     std::span<const Uuid> asset_ids);

// Takes out the present members among the ids (they keep their position key); the number
// removed.
Result<std::uint64_t, LibraryError> album_remove_assets(const Library& library, const Uuid& album_id,
                                                        std::span<const Uuid> asset_ids);

// Moves a member to `index` among the album's other live members as this computer sees them
// (trashed members are not on the album's pages and do not count); a negative index puts it
// first, one past the others puts it last.
Status<AlbumCommandError> album_set_position(const Library& library, const Uuid& album_id, const Uuid& asset_id,
                                             std::int64_t index);

Status<AlbumCommandError> album_set_cover(const Library& library, const Uuid& album_id, const Uuid& asset_id);

}  // namespace quillory
