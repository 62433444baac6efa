#pragma once
// The asset's stored subject mask (a grey PNG under .quillory/masks) for the renderer.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

// The mask's first channel; the editor's "Select Subject again" text when there is none to read.
Result<SubjectMask, std::string> subject_mask_load(const std::filesystem::path& root,
                                                   const std::optional<ContentHash>& hash);

}  // namespace quillory
