#pragma once
// The start-up open of the configured library: it drives the boot steps open_library,
// migrate_database and repair_details, starts load_library_data, installs the library and
// tells the interface which of five situations it found. A known network library whose folder
// does not answer within 5 s opens offline from this computer's catalogue of it.
#include <chrono>
#include <string>

#include "app/boot/boot_state.h"
#include "app/opening/library_install.h"
#include "app/opening/library_status.h"
#include "app/state/library_state.h"
#include "core/compute/asio.h"
#include "core/library/offline_open.h"

namespace quillory {

struct StartupOpenOptions {
  RootInspector probe_inspect = library_root_inspect;  // the offline probe's read of the folder
  std::chrono::steady_clock::duration probe_timeout = std::chrono::seconds(5);
  LibraryInstallOptions install;
};

// The answer, or the error text (the running step is then failed): for a library that another
// instance holds open, {"code":"library_in_use","message"} as JSON text. Never changes the
// configuration.
asio::awaitable<Result<LibraryStatus, std::string>> library_startup_open(LibraryState& state, BootState& boot);
asio::awaitable<Result<LibraryStatus, std::string>> library_startup_open(LibraryState& state, BootState& boot,
                                                                         std::shared_ptr<const StartupOpenOptions> options);

}  // namespace quillory
