#pragma once
// The user's changes to assets that replicate: favourite and trash time. They are never written
// here directly; each goes to the op log, which writes the rows and journals one operation per
// asset in a single transaction, so other computers apply the same change.
#include <cstdint>
#include <optional>
#include <span>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

Status<LibraryError> asset_set_favorite(const Library& library, const Uuid& asset_id, bool favorite);
// Every asset of one call gets the same trash time: now by the library's clock.
Status<LibraryError> assets_soft_delete(const Library& library, std::span<const Uuid> asset_ids);
Status<LibraryError> assets_restore(const Library& library, std::span<const Uuid> asset_ids);
// The writer shared by the two above; none takes the assets out of the trash. Ids without an
// asset change nothing and journal nothing; an empty list does nothing.
Status<LibraryError> assets_set_deleted_at(const Library& library, std::span<const Uuid> asset_ids,
                                           std::optional<std::int64_t> deleted_at_ms);

}  // namespace quillory
