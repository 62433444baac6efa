#pragma once
// Thread names as the program knows them: "main", "quillory-fg-0", ...; a thread that never
// named itself is "unnamed". The name is also given to the kernel (cut to its 15 bytes).
#include <string>
#include <string_view>

namespace quillory::platform {

void set_current_thread_name(std::string_view name);
const std::string& current_thread_name();

}  // namespace quillory::platform
