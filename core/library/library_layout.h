#pragma once
// Creating the ".quillory" folder of a new library.
#include <filesystem>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/library/manifest.h"

namespace quillory {

// Builds thumbnails, proxies, logs and the manifest in a staging folder ".quillory.tmp.<uuid>"
// and moves it into place, replacing an empty ".quillory" but never a non-empty one. On failure
// the staging folder is removed and no half-built ".quillory" is left.
Status<LibraryError> library_layout_create(const std::filesystem::path& root, const Manifest& manifest);

}  // namespace quillory
