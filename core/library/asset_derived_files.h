#pragma once
// The files this program derives from one content and keeps in the library folder: every one
// lies in a content-addressed folder (thumbnails, playback proxies, subject masks, face crops)
// under the 64 hex digits of the content's hash, a dot and a suffix. The one list that every
// cleaner of a content's files goes by, so a new kind of file cannot be left behind by one of
// them. The machine-learning artifacts are not derived files in this sense: they are the results
// every computer shares, kept by content so that an import of it again takes them over.
#include <filesystem>
#include <vector>

#include "core/base/content_hash.h"

namespace quillory {

// Every entry of those folders' shard for the hash whose name begins with its hex and a dot, in
// the order the folders and listings give: whatever sizes of thumbnail, both proxies, the mask
// and each face crop there now. A folder that is missing or cannot be listed adds nothing.
// Blocking; never fails.
std::vector<std::filesystem::path> asset_derived_files(const std::filesystem::path& root, const ContentHash& hash);

}  // namespace quillory
