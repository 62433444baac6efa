#pragma once
// The files this program derives from one content and keeps in the library folder: every one
// lies in a content-addressed folder (thumbnails, playback proxies, subject masks, face crops,
// machine-learning artifacts of every kind and version) under the 64 hex digits of the content's
// hash, a dot and a suffix. The one list that every cleaner of a content's files goes by, so a
// new kind of file cannot be left behind by one of them.
#include <filesystem>
#include <vector>

#include "core/base/content_hash.h"

namespace quillory {

// Every entry of those folders' shard for the hash whose name begins with its hex and a dot, in
// the order the folders and listings give: whatever sizes of thumbnail, both proxies, the mask,
// each face crop and each artifact of the artifact folders there now
// (.quillory/derived/<kind>/<version>, none reached through a link). A folder that is missing or
// cannot be listed adds nothing. Blocking; never fails.
std::vector<std::filesystem::path> asset_derived_files(const std::filesystem::path& root, const ContentHash& hash);

}  // namespace quillory
