#pragma once
// The error of a reconcile step whose job on the blocking pool did not finish.
#include <filesystem>

#include "core/compute/task_failure.h"
#include "core/library/library_error.h"

namespace quillory {

LibraryError blocking_failed(const std::filesystem::path& at, const TaskFailure& failure);

}  // namespace quillory
