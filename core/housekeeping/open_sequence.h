#pragma once
// The housekeeping module opens a library for use and looks after it over time: repairs of
// asset rows at open, the media-type pass, the maintenance pass and the trash reaper. It uses
// library, oplog, assets, albums, decode, exif, media_types, editor and derived.
//
// Opening a library for use: check the manifest, open and migrate this computer's catalogue,
// claim the root, repair missing picture sizes, find out whether the folder lies on a network
// volume, load the library's and this computer's settings and run the media-type pass; beside
// that, this computer's leftover temporary files of the share are swept.
#include <filesystem>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"
#include "core/library/library_open.h"

namespace quillory {

// Opens the library at `root`: Io "no library at this root", Incompatible, ManifestMalformed,
// Database, Migration or the errors of the root claim. Io naming the catalogue's lock file
// when another instance of the program has this library open. The picture-size repair and
// the media-type pass never fail the open. `progress` hears of the catalogue's stages.
asio::awaitable<Result<LibraryHandle, LibraryError>> library_open(std::filesystem::path root, DeviceContext context,
                                                                  OpenProgress progress = {});

}  // namespace quillory
