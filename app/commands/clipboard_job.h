#pragma once
// Writing to the system clipboard, which is served on the main thread: the command awaits the
// outcome without holding a runtime worker.
#include <functional>
#include <string>

#include "app/shell/clipboard.h"
#include "core/base/result.h"
#include "core/compute/asio.h"

namespace quillory {

using ClipboardWrite = std::function<Status<std::string>(shell::Clipboard&)>;

// "receiving on a closed channel" when the main thread dropped the job.
asio::awaitable<Status<std::string>> clipboard_write_on_main(ClipboardWrite write);

}  // namespace quillory
