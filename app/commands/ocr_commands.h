#pragma once
// The text recognition commands: the text found in a photo, the scan over the library, and
// recognising one photo now.
#include "app/dispatch/command_call.h"

namespace quillory {

// Text recognition ("Live Text") as the page calls it: what is installed and how far the library
// is read, the stored text of one photo, and the download of the detector and language packs.
asio::awaitable<CommandOutcome> ocr_status(CommandCall call);
asio::awaitable<CommandOutcome> ocr_asset_texts(CommandCall call);
asio::awaitable<CommandOutcome> ocr_models_download(CommandCall call);

// Reading text from photos, on request of the page: the library's scan of every pending photo,
// and one photo now.
asio::awaitable<CommandOutcome> ocr_scan_run(CommandCall call);
asio::awaitable<CommandOutcome> ocr_recognize_asset(CommandCall call);

}  // namespace quillory
