#pragma once
// Reading text from photos, on request of the page: the library's scan of every pending photo,
// and one photo now.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> ocr_scan_run(CommandCall call);
asio::awaitable<CommandOutcome> ocr_recognize_asset(CommandCall call);

}  // namespace quillory
