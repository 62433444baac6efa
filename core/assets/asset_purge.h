#pragma once
// Deleting assets for good: their catalogue rows, their originals, thumbnails and derived files.
// Other computers learn of a purge from one file_removed operation per asset, naming the
// original's stored path, journaled in the same transaction that deletes the rows; files go
// from the disk only after that transaction has committed, so a failed purge removes nothing.
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// The purge of the user's command: ShareUnreachable for the root, with nothing changed, when
// the library folder does not answer.
asio::awaitable<Status<LibraryError>> assets_purge_when_reachable(std::shared_ptr<Library> library,
                                                                  std::vector<Uuid> asset_ids);

// Ids that name no asset are skipped. Refused (Io at the original, nothing changed) when an
// original's folder takes no removal. Other files that cannot be removed after the commit are
// logged and left; the purge still succeeds.
Status<LibraryError> assets_purge(const Library& library, std::span<const Uuid> asset_ids);

// The asset's full-text entry, faces with their embeddings, EXIF and asset rows (its thumbs,
// media types, recognised text and tags follow by cascade), on the caller's connection, normally
// inside its transaction; refused, with nothing removed, when the connection does not enforce
// foreign keys. Its edits rows and the rows keyed by its hash stay.
Status<LibraryError> asset_rows_delete(db::Connection& connection, const Uuid& asset_id);

}  // namespace quillory
