#pragma once
// The asset's stored subject mask (a grey PNG under .quillory/masks) for the renderer.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

// "the subject mask for this edit is missing — open the photo in the editor and run Select
// Subject again".
std::string subject_mask_missing_text();

// The mask's first channel; the editor's "Select Subject again" text when there is none to read.
Result<SubjectMask, std::string> subject_mask_load(const std::filesystem::path& root,
                                                   const std::optional<ContentHash>& hash);

}  // namespace quillory
