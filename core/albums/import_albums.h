#pragma once
// Imported folders as albums: once an import or an adoption has handled its files, every
// source group with an album name gets the live manual album of that name (found, or made)
// holding the group's assets. Albums and members are made through the album operations, so
// they reach other computers like the user's own.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/uuid.h"

namespace quillory {

struct Library;

// The assets that a group's files became (imported, restored from the trash, or already in the
// library), in outcome order.
using GroupAssetIds = std::function<std::vector<Uuid>(std::size_t group)>;

// One entry per source group, in plan order. Never fails: a group whose album step fails is
// logged ("[import] auto-album <name> sync failed: <error>") and the next group is taken.
void import_file_into_album(const Library& library, std::span<const std::optional<std::string>> group_album_names,
                            const GroupAssetIds& group_asset_ids);

}  // namespace quillory
