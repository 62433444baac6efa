#pragma once
// A byte-for-byte copy of an original into the export folder.
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace quillory {

// Copies under a temporary name beside the destination, then moves the copy to the destination
// only when nothing has that name, so no file of the user's is ever replaced and no half-written
// copy is left under the destination's name. "copying {src} to {dst}: {err}" on failure.
Status<std::string> export_copy_original(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace quillory
