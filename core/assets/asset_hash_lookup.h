#pragma once
// Between an asset's id and the content hash of its original. A missing asset is no error:
// the lookups answer none and the caller decides what that means. Trashed assets are found too.
#include <optional>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// None when there is no such asset or its stored hash is not 32 bytes.
Result<std::optional<ContentHash>, LibraryError> asset_content_hash(const Library& library, const Uuid& asset_id);
// None when no asset has the hash or its stored id is not a UUID.
Result<std::optional<Uuid>, LibraryError> asset_id_for_hash(const Library& library, const ContentHash& hash);

}  // namespace quillory
