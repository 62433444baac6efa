#pragma once
// The asset's stored subject mask (a grey PNG under .quillory/masks) for the renderer.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

// "the subject mask for this edit is missing — open the photo in the editor and run Select
// Subject again".
std::string subject_mask_missing_text();

// The stored mask at `path` (below the library's .quillory folder), its first channel; "could not
// read {path}: {reason}" when it is missing or does not decode.
Result<SubjectMask, std::string> subject_mask_read(const std::filesystem::path& root, const std::filesystem::path& path);

// The width and height in a stored mask's PNG header (read below the library's .quillory folder,
// never waiting for a FIFO); none when the file is missing, not a regular file or no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> stored_mask_dimensions(const std::filesystem::path& root,
                                                                              const std::filesystem::path& path);

// The mask's first channel; the editor's "Select Subject again" text when there is none to read.
Result<SubjectMask, std::string> subject_mask_load(const std::filesystem::path& root,
                                                   const std::optional<ContentHash>& hash);

}  // namespace quillory
