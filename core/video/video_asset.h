#pragma once
// What a playback request needs of an asset's catalogue row: its original file and content.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"

namespace quillory {

struct VideoAssetRow {
  std::filesystem::path original;            // absolute, under the root
  std::optional<ContentHash> content_hash;  // none when the stored hash is not 32 bytes
};

// None when no asset has the id; a catalogue failure, or a stored path that would lead outside
// the root, is the displayed library error. Blocking.
Result<std::optional<VideoAssetRow>, std::string> video_asset_row(const db::Pool& pool,
                                                                   const std::filesystem::path& root,
                                                                   const Uuid& asset);

}  // namespace quillory
