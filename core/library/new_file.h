#pragma once
// The one way to store a content-addressed file of a library (thumbnail, face crop, ...) that
// other computers may read: published complete, and never over a file of the same name, whose
// content the name already fixes.
#include <filesystem>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

enum class NewFileOutcome { Written, AlreadyExisted };

// Creates the folder when missing (below a ".quillory" folder only while that exists). A path
// without folder or valid UTF-8 file name fails with "<path> has no directory and file name".
Result<NewFileOutcome, IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quillory
