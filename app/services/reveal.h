#pragma once
// Showing a file in the desktop's file manager with the file selected: through the file
// manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems) when a session bus is
// there, else by opening the folder that holds it through the opener (an argument vector).
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace quillory {

// "path doesn't exist" when nothing is at the path; else the opener's error text. Blocking.
Status<std::string> reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace quillory
