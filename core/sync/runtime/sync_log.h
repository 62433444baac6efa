#pragma once
// The sync runtime's warnings: the message and the failure under "error"; the machinery goes on.
#include <string_view>

#include "core/library/library_error.h"

namespace quillory {

inline constexpr std::string_view kSyncLogTarget = "quillory::sync";

void sync_warn(std::string_view message, const LibraryError& error);

}  // namespace quillory
