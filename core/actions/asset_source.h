#pragma once
// The actions module carries out what the user asks of single catalogued assets: decoding them
// for the clipboard and the analysis passes, the editor's preview, renditions for the viewer,
// export, subject masks, and storing the video thumbnails the interface rendered. It uses
// library, assets, decode, editor and the thumbnails' maker.
//
// What an action on one asset needs of its catalogue row: the original file (resolved through
// the checked resolver, since rows arrive from other computers too), its name, kind, turning,
// content hash and stored edit stack.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/assets/asset_row.h"

namespace quillory {

struct Library;

struct AssetSource {
  Uuid id;
  AssetKind kind = AssetKind::Other;
  std::filesystem::path original;  // absolute, under the library root
  std::string filename;
  std::uint32_t orientation = 1;  // the catalogue's EXIF orientation, 1 when it holds none
  std::optional<ContentHash> hash;
  std::optional<std::string> edit_stack_json;  // the edits row, when there is one
};

// None when no asset has the id; a stored path that would lead outside the originals is
// PathOutsideRoot. Blocking.
Result<std::optional<AssetSource>, LibraryError> asset_source_load(const Library& library, const Uuid& id);

// "asset {id} not found".
std::string asset_not_found_text(const Uuid& id);

}  // namespace quillory
