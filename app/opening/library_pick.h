#pragma once
// Opening the library in a folder the user picked, and creating a new library (in a picked
// folder or the default location). Both remember the folder as the library to open at the next
// start and install the library; neither touches the boot steps nor opens offline.
#include <filesystem>
#include <optional>
#include <string>

#include "app/opening/library_install.h"
#include "app/opening/library_status.h"
#include "app/state/library_state.h"
#include "core/compute/asio.h"

namespace quillory {

// "ready" or "incompatible"; the not_a_library coded error text for a folder without a library.
asio::awaitable<Result<LibraryStatus, std::string>> library_open_at_path(std::string path, LibraryState& state,
                                                                    LibraryInstallOptions install = {});

// "ready"; a folder that already holds a library of this version is opened instead, and one of
// another version is never overwritten. The caller widens the asset scope.
asio::awaitable<Result<LibraryStatus, std::string>> library_create_at(std::optional<std::filesystem::path> folder,
                                                                      LibraryState& state,
                                                                      LibraryInstallOptions install = {});

// {"code":"not_a_library","message":"not a Quillory library: <path>"} as compact JSON text.
std::string not_a_library_text(const std::string& path);

}  // namespace quillory
