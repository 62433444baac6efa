#pragma once
// Text recognition ("Live Text") as the page calls it: what is installed and how far the library
// is read, the stored text of one photo, and the download of the detector and language packs.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> ocr_status(CommandCall call);
asio::awaitable<CommandOutcome> ocr_asset_texts(CommandCall call);
asio::awaitable<CommandOutcome> ocr_models_download(CommandCall call);

}  // namespace quillory
